/*
 * Grabs the camera column and the lower pane as images and samples pixels to see which cells have
 * a frame painted. TwoViews places both views in one splitter and waits until it is exposed, so
 * that the layout is settled before a grab. Colours are mostly compared with a background pixel of
 * the same image, but the sample points depend on the sizes set here.
 */
#include <gtest/gtest.h>

#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "session/settings.h"
#include "tests/support/recording_box_service.h"
#include "tests/webcam/recording_cam_player.h"
#include "webcam/cam_registry.h"
#include "webcam/yarnlet_view.h"

namespace {

// Both views side by side, as the main frame holds them.
struct TwoViews {
    TwoViews() {
        // A splitter adopts children in the order they are created, so column comes first.
        // Inserting lower at 0 moves it to the left, where it gets the 260 and column the 740.
        splitter.insertWidget(0, lower);
        splitter.resize(1000, 480);
        splitter.setSizes({260, 740});
        splitter.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    RecordingBoxService boxes;
    CamPlayerLog players;
    // Owns both views as their parent. Being declared after settings, boxes and players, it is
    // destroyed, with the views, before the objects they were given.
    QSplitter splitter;
    CYarnletView* column = new CYarnletView(settings, boxes, RecordingPlayers(players), &splitter);
    CYarnletView* lower = new CYarnletView(*column, &splitter);
};

bool AllOneColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) {
                return false;
            }
        }
    }
    return true;
}

TEST(CamColumnPaint, FramesTheOccupiedCellsOnlyAndLeavesTheLowerPaneEmpty) {
    TwoViews views;
    CamRegistry& grid = views.column->camRegistry();
    grid.SetCamViewerUserName(QStringLiteral("ann"));
    grid.OpenCamView(QStringLiteral("10.0.0.1"), QStringLiteral("ann"));
    grid.OpenCamView(QStringLiteral("10.0.0.2"), QStringLiteral("bob"));

    const QImage column = views.column->grab().toImage();
    const QRgb background = column.pixel(5, 5);
    // A point on the side bars of cells 0, 1 and 2.
    EXPECT_NE(column.pixel(19, 126), background);
    // Cells repeat every 242 pixels: 19, 261 and 503 are the same spot in cells 0, 1 and 2. Only
    // two cameras are open, so the third spot shows background.
    EXPECT_NE(column.pixel(261, 126), background);
    EXPECT_EQ(column.pixel(503, 126), background);
    // The top edge's white corner lets the column show through.
    EXPECT_EQ(column.pixel(14, 15), background);
    EXPECT_NE(column.pixel(14, 15), qRgb(255, 255, 255));
    // The top edge over cell 0, between its white corners.
    EXPECT_EQ(column.pixel(120, 16), column.pixel(380, 16));
    EXPECT_NE(column.pixel(120, 16), background);

    EXPECT_TRUE(AllOneColour(views.lower->grab().toImage()));
}

// The side bar is still painted, while the middle of the cell shows the column's background
// because no camera window covers it.
TEST(CamColumnPaint, TheOwnCellKeepsItsFrameWhenItsPlayerCannotBeMade) {
    TwoViews views;
    CamRegistry& grid = views.column->camRegistry();
    grid.SetCamViewerUserName(QStringLiteral("ann"));
    views.players.failCreate = true;
    grid.OpenCamView(QStringLiteral("10.0.0.1"), QStringLiteral("ann"));

    const QImage column = views.column->grab().toImage();
    EXPECT_NE(column.pixel(19, 126), column.pixel(5, 5));
    EXPECT_EQ(column.pixel(120, 120), column.pixel(5, 5));
}

}  // namespace
