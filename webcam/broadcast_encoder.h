#pragma once

#include <QObject>
#include <memory>

#include "session/ui_ports.h"
#include "webcam/broadcast_fault.h"
#include "webcam/viewer_sink.h"

class BoxService;
class BroadcastPipeline;
class EncoderFrontDoor;
class Settings;
class ViewerGate;
struct BroadcastSources;

// The encoder control: builds the broadcast from the settings, starts and stops it, reports
// its run state, writes the encoder status pane and shows a box for each failure.
class CBroadcastEncoder : public QObject, public Encoder, private ViewerSink {
    Q_OBJECT
  public:
    CBroadcastEncoder(const Settings& settings, BoxService& boxes, StatusPanes& status,
                      const ViewerGate& gate, QObject* parent = nullptr);
    ~CBroadcastEncoder() override;

    // Builds the pipeline and opens the front door; each failing step shows its box.
    void SetUp();
    // Acts only while stopped or stopping. The pane reads running once the stream plays.
    void StartBroadcast() override;
    // Acts only while running or paused; otherwise says it could not stop.
    void StopBroadcast() override;
    EncoderRunState GetEncoderRunState() const override;
    // Rebuilds the broadcast from changed settings; a broadcast under way restarts.
    void ApplySettings();
    // Stops the broadcast as StopBroadcast does, and also calls off a start under way, so that
    // it does not reach its first frame and serve.
    void EndBroadcast();

    // The encoder as the server connection drives it: stopping it when the connection closes
    // also calls off a start under way, so that no broadcast outlives its connection.
    Encoder& connectionPort() { return connectionPort_; }

    const EncoderFrontDoor& frontDoor() const { return *frontDoor_; }

  private:
    class ConnectionPort : public Encoder {
      public:
        explicit ConnectionPort(CBroadcastEncoder& encoder) : encoder_(encoder) {}
        void StartBroadcast() override { encoder_.StartBroadcast(); }
        void StopBroadcast() override { encoder_.EndBroadcast(); }
        EncoderRunState GetEncoderRunState() const override {
            return encoder_.GetEncoderRunState();
        }

      private:
        CBroadcastEncoder& encoder_;
    };

    bool IsStreaming() const override;
    int ViewerCount() const override;
    void AddViewer(int socketDescriptor, const QHostAddress& from) override;
    void CutViewers(const std::function<bool(const QHostAddress&)>& picks) override;

    void BuildPipeline();
    void OpenFrontDoor();
    BroadcastSources SourcesFromSettings() const;
    void ShowFault(BroadcastFault fault);
    void OnPlaying();
    void OnFailed(BroadcastFault fault);
    void WriteStatus(const QString& text);

    const Settings& settings_;
    BoxService& boxes_;
    StatusPanes& status_;
    std::unique_ptr<BroadcastPipeline> pipeline_;
    std::unique_ptr<EncoderFrontDoor> frontDoor_;
    ConnectionPort connectionPort_{*this};
};
