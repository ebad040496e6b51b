#include "webcam/cam_registry.h"

#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "session/box_service.h"
#include "session/settings.h"
#include "webcam/cam_stream_address.h"
#include "webcam/cam_wnd.h"

namespace {
// The grid repaints its cameras at most 20 times a second: pictures of several cameras are
// painted together, and a single 15 fps camera, with the jitter of its pictures, is not held
// back.
constexpr int kRepaintIntervalMs = 50;

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

CamRegistry::CamRegistry(QWidget& camColumn, const Settings& settings, BoxService& boxes,
                         CamPlayerMaker makePlayer)
    : camColumn_(camColumn),
      settings_(settings),
      boxes_(boxes),
      makePlayer_(std::move(makePlayer)),
      pacer_(kRepaintIntervalMs) {}

CamRegistry::~CamRegistry() = default;

void CamRegistry::SetCamViewerUserName(const QString& name) {
    camOwnUserName_ = name;
}

// A member address comes from the server: only a host name or an IP literal is played.
void CamRegistry::OpenCamView(const QString& address, const QString& name) {
    if (address.isEmpty() || !IsHostNameOrIpLiteral(address)) {
        return;
    }
    const QString streamAddress = CamStreamAddress(address);
    if (SameName(name, camOwnUserName_)) {
        OpenOwnCam(streamAddress);
    } else {
        OpenRemoteCam(streamAddress, name);
    }
}

// A sixth remote camera has no cell: it is ignored.
void CamRegistry::OpenRemoteCam(const QString& streamAddress, const QString& name) {
    if (camCount() == kMaxRemoteCams) {
        return;
    }
    std::unique_ptr<CamPlayer> player = makePlayer_(CamSound::Played);
    if (!player) {
        boxes_.Show({.text = QStringLiteral("Failed to create")});
        return;
    }
    const int position = camCount() + 1;
    auto window = std::make_unique<CCamWnd>(std::move(player), pacer_, &camColumn_);
    window->PlaceInCell(position);
    window->setOwner(name);
    window->SetSoundMuted(!soundChoices_.IsHeard(name));
    QObject::connect(window.get(), &CCamWnd::soundMenuRequested, window.get(),
                     [this, shown = window.get()](const QPoint& at) { ShowSoundMenu(*shown, at); });
    window->show();
    cellFlags_[position] = true;
    RepaintCamColumn();
    window->PlayStream(streamAddress, settings_.camStreamPort(), settings_.localAddress());
    camWindows_.push_back(std::move(window));
}

// The own camera is never entered among the remote ones and stays until the program ends;
// opening it again replaces its window. It connects from no particular local address: the
// own broadcast admits this machine by its loopback address in every room, while the
// LocalAddress is admitted only as a member of the current room.
void CamRegistry::OpenOwnCam(const QString& streamAddress) {
    cellFlags_[kOwnCamCell] = true;
    RepaintCamColumn();
    std::unique_ptr<CamPlayer> player = makePlayer_(CamSound::Muted);
    if (!player) {
        boxes_.Show({.text = QStringLiteral("Failed to create local host")});
        return;
    }
    ownCam_ = std::make_unique<CCamWnd>(std::move(player), pacer_, &camColumn_);
    ownCam_->setGeometry(CamCellRect(kOwnCamCell));
    ownCam_->setOwner(camOwnUserName_);
    QObject::connect(ownCam_.get(), &CCamWnd::soundMenuRequested, ownCam_.get(),
                     [this](const QPoint& at) { ShowSoundMenu(*ownCam_, at); });
    ownCam_->show();
    ownCam_->PlayStream(streamAddress, settings_.camStreamPort(), QString());
}

// The later windows each move one position and one cell down.
void CamRegistry::CloseCamView(const QString& name) {
    const auto found =
        std::find_if(camWindows_.begin(), camWindows_.end(),
                     [&](const auto& window) { return SameName(window->owner(), name); });
    if (found == camWindows_.end()) {
        return;
    }
    const auto closed = camWindows_.erase(found);
    for (auto later = closed; later != camWindows_.end(); ++later) {
        (*later)->PlaceInCell((*later)->slot() - 1);
    }
    cellFlags_[camCount() + 1] = false;
    RepaintCamColumn();
}

void CamRegistry::CloseAllCamViews() {
    for (const auto& window : camWindows_) {
        if (!window->IsStopped()) {
            window->Stop();
        }
    }
    camWindows_.clear();
    std::fill(cellFlags_.begin() + 1, cellFlags_.end(), false);
    RepaintCamColumn();
}

void CamRegistry::RedrawCamViews() {
    for (const auto& window : camWindows_) {
        window->update();
    }
}

std::vector<CCamWnd*> CamRegistry::camWindows() const {
    std::vector<CCamWnd*> windows;
    for (const auto& window : camWindows_) {
        windows.push_back(window.get());
    }
    return windows;
}

void CamRegistry::SetAllCamsMuted(bool muted) {
    soundChoices_.SetAllMuted(muted);
    ApplySoundChoices();
}

void CamRegistry::ShowSoundMenu(const CCamWnd& window, const QPoint& at) {
    const QString member = window.owner();
    const bool own = &window == ownCam_.get();
    const bool muted = own || soundChoices_.IsMemberMuted(member);
    QMenu menu;
    QAction* choice = menu.addAction(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    choice->setEnabled(!own);
    QObject::connect(choice, &QAction::triggered, &menu, [this, member, muted] {
        soundChoices_.SetMemberMuted(member, !muted);
        ApplySoundChoices();
    });
    menu.exec(at);
}

void CamRegistry::ApplySoundChoices() {
    for (const auto& window : camWindows_) {
        window->SetSoundMuted(!soundChoices_.IsHeard(window->owner()));
    }
}

void CamRegistry::RepaintCamColumn() {
    camColumn_.update();
}
