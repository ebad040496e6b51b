#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "session/settings.h"
#include "session/ui_ports.h"
#include "tests/support/recording_box_service.h"
#include "webcam/broadcast_encoder.h"
#include "webcam/room_member_addresses.h"

inline const QString kTestVideo = QStringLiteral("videotestsrc is-live=true pattern=ball");
inline const QString kTestAudio = QStringLiteral("audiotestsrc is-live=true");

// A loopback port that nothing listens on right now.
inline quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class NoCamGrid : public CamGrid {
  public:
    void OpenCamView(const QString&, const QString&) override {}
    void CloseCamView(const QString&) override {}
    void CloseAllCamViews() override {}
    void SetCamViewerUserName(const QString&) override {}
};

class RecordingStatus : public StatusPanes {
  public:
    void SetNetworkStatus(const QString&, int) override {}
    void SetEncoderStatus(const QString& text, int) override { encoder = text; }
    QString encoder;
};

// An encoder on test sources, serving on 127.0.0.1 and a free port, set up by the test once it
// has changed the settings it needs.
class EncoderFixture {
  public:
    EncoderFixture() : settings(folder.filePath(QStringLiteral("test.ini"))) {
        settings.setValue(setting_keys::kVideoInput, kTestVideo);
        settings.setValue(setting_keys::kAudioInput, kTestAudio);
        settings.setValue(setting_keys::kEncoderPort, port);
        settings.setValue(setting_keys::kLocalAddress, QStringLiteral("127.0.0.1"));
    }

    bool StartAndWaitUntilRunning() {
        encoder.StartBroadcast();
        return QTest::qWaitFor(
            [this] { return encoder.GetEncoderRunState() == EncoderRunState::Running; }, 10000);
    }

    // A viewer's connection from the given loopback address, with the request already sent.
    std::unique_ptr<QTcpSocket> Request(const QByteArray& request,
                                        const QString& from = QStringLiteral("127.0.0.1")) {
        auto viewer = std::make_unique<QTcpSocket>();
        viewer->bind(QHostAddress(from));
        viewer->connectToHost(QHostAddress::LocalHost, port);
        if (viewer->waitForConnected(5000) && !request.isEmpty()) {
            viewer->write(request);
        }
        return viewer;
    }

    // What the viewer has received once it holds at least count bytes, or the server closed.
    static QByteArray ReadAtLeast(QTcpSocket& viewer, qsizetype count) {
        QByteArray received;
        (void)QTest::qWaitFor(
            [&] {
                received += viewer.readAll();
                return received.size() >= count ||
                       viewer.state() == QAbstractSocket::UnconnectedState;
            },
            10000);
        return received + viewer.readAll();
    }

    QTemporaryDir folder;
    Settings settings;
    quint16 port = FreePort();
    RecordingBoxService boxes;
    RecordingStatus status;
    NoCamGrid grid;
    RoomMemberAddresses members{grid};
    CBroadcastEncoder encoder{settings, boxes, status, members};
};
