/*
 * Turns the settings into a running broadcast and its news into boxes and pane texts. SetUp builds
 * a pipeline and then opens the front door, which holds this object as its ViewerSink, so viewer
 * calls reach the present pipeline even after ApplySettings has replaced it. Starting only asks
 * the pipeline to play; its playing and failed signals later lead to OnPlaying and OnFailed, which
 * write the pane. Until SetUp has run there is no pipeline and the state reads as stopped.
 */
#include "webcam/broadcast_encoder.h"

#include <QCursor>
#include <QGuiApplication>

#include "session/box_service.h"
#include "session/settings.h"
#include "webcam/broadcast_pipeline.h"
#include "webcam/encoder_front_door.h"

namespace {
const QString kRunning = QStringLiteral("Encoding Status : Running");
const QString kNotRunning = QStringLiteral("Encoding Status : NotRunning");
constexpr int kStatusWidth = 160;

struct FaultBox {
    QString text;
    BoxIcon icon = BoxIcon::None;
};

// The digits belong to the texts and do not follow the enum: VideoInput has the value 6 and reads
// "Failed8".
FaultBox BoxOf(BroadcastFault fault) {
    switch (fault) {
        case BroadcastFault::Engine:
            return {QStringLiteral("Failed1")};
        case BroadcastFault::Pipeline:
            return {QStringLiteral("Failed2 ")};
        case BroadcastFault::Muxer:
            return {QStringLiteral("Failed3")};
        case BroadcastFault::VideoChain:
            return {QStringLiteral("Failed4")};
        case BroadcastFault::AudioChain:
            return {QStringLiteral("Failed5")};
        case BroadcastFault::Profile:
            return {QStringLiteral("Failed adding profile")};
        case BroadcastFault::VideoInput:
            return {QStringLiteral("Failed8")};
        case BroadcastFault::AudioInput:
            return {QStringLiteral("Failed9")};
        case BroadcastFault::Sink:
            return {QStringLiteral("Failed to setup broadcast1")};
        case BroadcastFault::Port:
            return {QStringLiteral("Failed to setup broadcast2")};
        case BroadcastFault::VideoSource:
            return {QStringLiteral("FAILED GETTING VIDEO SOURCE"), BoxIcon::Stop};
        case BroadcastFault::AudioSource:
            return {QStringLiteral("FAILED GETTING AUDIO SOURCE"), BoxIcon::Stop};
        case BroadcastFault::Start:
            return {QStringLiteral("Start failed15")};
    }
    return {};
}

// Override cursors form a stack, so each set needs exactly one restore. The destructor gives it on
// early returns too, and a copy would restore twice.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

CBroadcastEncoder::CBroadcastEncoder(const Settings& settings, BoxService& boxes,
                                     StatusPanes& status, const ViewerGate& gate, QObject* parent)
    : QObject(parent),
      settings_(settings),
      boxes_(boxes),
      status_(status),
      frontDoor_(std::make_unique<EncoderFrontDoor>(gate, static_cast<ViewerSink&>(*this))) {}

// Members go in reverse order of declaration: the front door is destroyed before the pipeline that
// its viewers are passed to.
CBroadcastEncoder::~CBroadcastEncoder() = default;

void CBroadcastEncoder::SetUp() {
    BuildPipeline();
    OpenFrontDoor();
}

void CBroadcastEncoder::BuildPipeline() {
    // Brings the old pipeline down before the new one is made; the assignment alone would destroy
    // it only afterwards. Its queued news goes with it.
    pipeline_.reset();
    pipeline_ = std::make_unique<BroadcastPipeline>(SourcesFromSettings());
    connect(pipeline_.get(), &BroadcastPipeline::playing, this, &CBroadcastEncoder::OnPlaying);
    connect(pipeline_.get(), &BroadcastPipeline::failed, this, &CBroadcastEncoder::OnFailed);
    // The build runs inside the constructor, before any signal can be connected, so its faults are
    // read from the list.
    for (BroadcastFault fault : pipeline_->buildFaults()) {
        ShowFault(fault);
    }
}

void CBroadcastEncoder::OpenFrontDoor() {
    if (!frontDoor_->Open(settings_.localAddress(), settings_.encoderPort())) {
        ShowFault(BroadcastFault::Port);
    }
}

BroadcastSources CBroadcastEncoder::SourcesFromSettings() const {
    const EncoderProfile* chosen = FindEncoderProfile(settings_.encoderProfile());
    // An unknown profile name falls back to the default one, which must therefore exist in the
    // profile table.
    return {.videoInput = settings_.videoInput(),
            .audioInput = settings_.audioInput(),
            .profile = chosen ? *chosen : *FindEncoderProfile(kDefaultProfileName)};
}

void CBroadcastEncoder::StartBroadcast() {
    const WaitCursor waiting;
    const EncoderRunState state = GetEncoderRunState();
    if (!pipeline_ || (state != EncoderRunState::Stopping && state != EncoderRunState::Stopped)) {
        return;
    }
    // The pane is left alone here, since playing or failing is reported later through the signals.
    // Only a pipeline with build faults fails within this call.
    pipeline_->Play();
}

void CBroadcastEncoder::StopBroadcast() {
    const WaitCursor waiting;
    const EncoderRunState state = GetEncoderRunState();
    if (state != EncoderRunState::Running && state != EncoderRunState::Paused) {
        boxes_.Show({.text = QStringLiteral("Couldn't stop session")});
        return;
    }
    pipeline_->Stop();
    WriteStatus(kNotRunning);
}

void CBroadcastEncoder::EndBroadcast() {
    // StopBroadcast refuses a start under way with a box, so that state is handled here; all
    // others go through it.
    if (GetEncoderRunState() != EncoderRunState::Starting) {
        StopBroadcast();
        return;
    }
    pipeline_->Stop();
    WriteStatus(kNotRunning);
}

EncoderRunState CBroadcastEncoder::GetEncoderRunState() const {
    return pipeline_ ? pipeline_->RunState() : EncoderRunState::Stopped;
}

void CBroadcastEncoder::ApplySettings() {
    // Must be read before BuildPipeline, because a fresh pipeline is always stopped. Starting and
    // paused count as under way too, so a paused broadcast comes back playing.
    const EncoderRunState state = GetEncoderRunState();
    const bool underWay = state != EncoderRunState::Stopped && state != EncoderRunState::Stopping;
    BuildPipeline();
    OpenFrontDoor();
    if (underWay) {
        WriteStatus(kNotRunning);
        StartBroadcast();
    }
}

bool CBroadcastEncoder::IsStreaming() const {
    return pipeline_ && pipeline_->IsStreaming();
}

int CBroadcastEncoder::ViewerCount() const {
    return pipeline_ ? pipeline_->ViewerCount() : 0;
}

void CBroadcastEncoder::AddViewer(int socketDescriptor, const QHostAddress& from) {
    pipeline_->AddViewer(socketDescriptor, from);
}

void CBroadcastEncoder::CutViewers(const std::function<bool(const QHostAddress&)>& picks) {
    if (pipeline_) {
        pipeline_->CutViewers(picks);
    }
}

void CBroadcastEncoder::ShowFault(BroadcastFault fault) {
    const FaultBox box = BoxOf(fault);
    boxes_.Show({.text = box.text, .icon = box.icon});
}

void CBroadcastEncoder::OnPlaying() {
    WriteStatus(kRunning);
}

// The pipeline is already down when this runs, so a new StartBroadcast is accepted.
void CBroadcastEncoder::OnFailed(BroadcastFault fault) {
    ShowFault(fault);
    WriteStatus(kNotRunning);
}

void CBroadcastEncoder::WriteStatus(const QString& text) {
    status_.SetEncoderStatus(text, kStatusWidth);
}
