/*
 * Keeps the player's latest picture and whether it is live, and paints from these two. A picture
 * restarts the stall timer and asks the pacer for a repaint. An ended or stalled stream starts the
 * retry timer, which leads back to StartPlayer.
 */
#include "webcam/cam_wnd.h"

#include <QContextMenuEvent>
#include <QPainter>

#include "webcam/cam_frame_geometry.h"
#include "webcam/cam_name_strip.h"
#include "webcam/cam_repaint_pacer.h"
#include "webcam/cam_stream_address.h"

namespace {
// How much of a picture that is no longer live shows through.
constexpr int kDimmedAlpha = 150;
constexpr int kMarkMargin = 4;
}  // namespace

CCamWnd::CCamWnd(std::unique_ptr<CamPlayer> player, CamRepaintPacer& pacer, QWidget* column)
    : QWidget(column), player_(std::move(player)), pacer_(pacer) {
    // paintEvent fills the whole window, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(player_.get(), &CamPlayer::frameReady, this, &CCamWnd::ShowFrame);
    connect(player_.get(), &CamPlayer::streamEnded, this, &CCamWnd::OnStreamEnded);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &CCamWnd::StartPlayer);
    stall_.setSingleShot(true);
    stall_.setInterval(kStallMs);
    connect(&stall_, &QTimer::timeout, this, &CCamWnd::OnStalled);
}

void CCamWnd::PlayStream(const QString& streamAddress, quint16 port, const QString& localAddress) {
    fileName_ = streamAddress;
    stream_ = HttpStreamUrl(streamAddress, port);
    localAddress_ = QHostAddress(localAddress);
    if (stream_.isValid()) {
        StartPlayer();
    }
}

bool CCamWnd::IsStopped() const {
    return player_->IsStopped();
}

void CCamWnd::Stop() {
    // Either timer left running would bring the stream back: the retry directly, the stall through
    // OnStalled.
    retry_.stop();
    stall_.stop();
    player_->Stop();
    live_ = false;
}

void CCamWnd::PlaceInCell(int cell) {
    slot_ = cell;
    setGeometry(CamCellRect(cell));
}

void CCamWnd::StartPlayer() {
    // Started with the attempt, so a stream that connects but brings no picture within kStallMs
    // also counts as stalled.
    stall_.start();
    player_->Play(stream_, localAddress_);
}

void CCamWnd::ShowFrame(const QImage& frame) {
    frame_ = frame;
    live_ = true;
    nextRetryMs_ = kFirstRetryMs;
    stall_.start();
    pacer_.RequestRepaint(*this);
}

void CCamWnd::OnStreamEnded() {
    stall_.stop();
    live_ = false;
    retry_.start(nextRetryMs_);
    // Without a picture in between, the waits run 250, 500, 1000, 2000, 4000 and then stay at
    // 4000.
    nextRetryMs_ = std::min(2 * nextRetryMs_, kMaxRetryMs);
    update();
}

void CCamWnd::OnStalled() {
    player_->Stop();
    OnStreamEnded();
}

void CCamWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!frame_.isNull()) {
        PaintFrame(painter);
    }
    // Drawn last, so the dimming does not cover the name.
    DrawCamOwnerName(painter, rect(), owner_);
}

void CCamWnd::contextMenuEvent(QContextMenuEvent* event) {
    emit soundMenuRequested(event->globalPos());
}

void CCamWnd::PaintFrame(QPainter& painter) {
    // A 320 x 240 picture in a 204 x 187 window becomes 204 x 153, leaving 17 black rows above and
    // 17 below.
    const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), fitted);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
    if (!live_) {
        PaintNoPictureMark(painter);
    }
}

void CCamWnd::PaintNoPictureMark(QPainter& painter) {
    // Black at alpha 150 of 255 leaves 105/255, about 41 percent, of the picture's brightness; a
    // higher alpha dims more.
    painter.fillRect(rect(), QColor(0, 0, 0, kDimmedAlpha));
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(kMarkMargin, kMarkMargin, -kMarkMargin, -kMarkMargin),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("No picture"));
}
