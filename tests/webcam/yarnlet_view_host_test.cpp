#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>
#include <vector>

#include "session/settings.h"
#include "tests/support/recording_box_service.h"
#include "tests/support/webm_test_stream.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/gst_cam_player.h"
#include "webcam/yarnlet_view.h"
#include "webcam/yarnlet_view_host.h"

namespace {

constexpr int kStreamWaitMs = 10000;

// The camera column with real players in its host, in a window of its own, for the user ann.
struct HostedColumn {
    HostedColumn() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(host);
        window.resize(740, 480);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid.SetCamViewerUserName(QStringLiteral("ann"));
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    RecordingBoxService boxes;
    QWidget window;
    CYarnletView* column = new CYarnletView(settings, boxes, &GstCamPlayer::Create, nullptr);
    CYarnletViewHost* host = new CYarnletViewHost(column);
    CamRegistry& grid = column->camRegistry();
};

// Counts the paints of a camera window that show a picture.
class PicturePaintCount : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !static_cast<CCamWnd*>(watched)->frame().isNull()) {
            ++count;
        }
        return false;
    }
    int count = 0;
};

TEST(YarnletViewHost, TheColumnShowsInItsOwnWindowAndItsCellsPaintThePictures) {
    WebmTestStream stream;
    ASSERT_TRUE(stream.isServing());
    HostedColumn hosted;
    hosted.settings.setValue(setting_keys::kCamStreamPort, stream.port());
    hosted.grid.OpenCamView(QStringLiteral("127.0.0.1"), QStringLiteral("bob"));
    CCamWnd* cell = hosted.grid.camWindows().at(0);
    PicturePaintCount paints;
    cell->installEventFilter(&paints);

    EXPECT_TRUE(hosted.column->isVisible());
    ASSERT_TRUE(hosted.column->windowHandle());
    EXPECT_TRUE(hosted.column->windowHandle()->parent());
    EXPECT_EQ(hosted.column->size(), hosted.host->size());
    // Pictures go on arriving, and each repaints the cell.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count >= 5; }, kStreamWaitMs));
    hosted.grid.CloseAllCamViews();
}

// The quit closes the windows in no set order: several columns make it likely that one is
// reached before the window that holds it.
TEST(YarnletViewHost, TheProgramQuitsWhileColumnsShow) {
    std::vector<std::unique_ptr<HostedColumn>> columns;
    for (int count = 0; count < 8; ++count) {
        columns.push_back(std::make_unique<HostedColumn>());
        ASSERT_TRUE(columns.back()->column->isVisible());
    }
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    bool quit = true;
    QTimer::singleShot(5000, [&] {
        quit = false;
        QCoreApplication::exit(1);
    });
    QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_TRUE(quit);
}

}  // namespace
