/*
 * Right-clicks camera cells and compares the menu they offer with what their players were last
 * told about sound. The fixture shows a camera column whose players only log to CamPlayerLog, and
 * opens an own camera and two remote ones before each test. RightClick drives the real popup menu,
 * while Heard looks up the log by stream address. Tests therefore reopen members under new
 * addresses to see whether a mute choice carries over to a new player.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include "session/settings.h"
#include "tests/support/image_ink.h"
#include "tests/support/recording_box_service.h"
#include "tests/webcam/recording_cam_player.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/yarnlet_view.h"

namespace {

// What a right click on a cell offered: each entry's text, and whether it could be chosen.
struct Offered {
    // Both lists are filled in step, so index i describes the same menu entry in each; both stay
    // empty when no menu popped up.
    QStringList entries;
    QList<bool> enabled;
};

// The camera column of ann with players that play nothing; bob and cid have cameras.
class CamCellControlsTest : public ::testing::Test {
  protected:
    CamCellControlsTest() {
        column.resize(740, 480);
        column.show();
        // The viewer's name comes before the cameras, since a camera opened under this name goes
        // to the own cell instead of a remote one.
        grid.SetCamViewerUserName(QStringLiteral("ann"));
        grid.OpenCamView(QStringLiteral("10.0.0.1"), QStringLiteral("ann"));
        grid.OpenCamView(QStringLiteral("10.0.0.2"), QStringLiteral("bob"));
        grid.OpenCamView(QStringLiteral("10.0.0.3"), QStringLiteral("cid"));
    }

    // Searches the remote cameras only, so the viewer's own name gives null. The comparison
    // respects letter case: a member reopened as BOB has to be asked for as BOB.
    CCamWnd* Cam(const QString& owner) const {
        for (CCamWnd* window : grid.camWindows()) {
            if (window->owner() == owner) {
                return window;
            }
        }
        return nullptr;
    }

    // Right-clicks the cell as a user would, notes the menu and chooses the entry (none when
    // empty).
    static Offered RightClick(QWidget* cell, const QString& choice = {}) {
        Offered offered;
        // Queued before the event is sent, because the lists are filled only if this fires while
        // sendEvent below is still inside the menu's event loop. The captures by reference rely on
        // that too.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                return;
            }
            for (QAction* action : menu->actions()) {
                offered.entries << action->text();
                offered.enabled << action->isEnabled();
                // Triggering a disabled action does nothing in Qt, so choosing a greyed entry is a
                // valid way to show that it has no effect.
                if (action->text() == choice) {
                    action->trigger();
                }
            }
            menu->close();
        });
        const QPoint centre = cell->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, centre, cell->mapToGlobal(centre));
        QApplication::sendEvent(cell, &request);
        return offered;
    }

    // Whether the player of the member's camera was last told to play its sound.
    bool Heard(const QString& address) const {
        // An address without a log entry falls back to false and so counts as heard.
        return !players.muted.value(QStringLiteral("http://%1:7070/").arg(address), false);
    }

    // The order of these members matters: settings needs the folder's path, column takes settings,
    // boxes and players, and grid refers into column.
    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    RecordingBoxService boxes;
    CamPlayerLog players;
    CYarnletView column{settings, boxes, RecordingPlayers(players), nullptr};
    CamRegistry& grid = column.camRegistry();
};

TEST_F(CamCellControlsTest, EachCellShowsItsMembersNameAlongItsBottom) {
    for (CCamWnd* cell : {grid.ownCamWindow(), Cam(QStringLiteral("bob"))}) {
        const QImage picture = cell->grab().toImage();
        // The name is looked for in a band one text line high at the bottom edge; the upper half
        // has to be blank, as these players deliver no picture.
        const int bandHeight = cell->fontMetrics().height();
        EXPECT_TRUE(
            HasInk(picture.copy(0, picture.height() - bandHeight, picture.width(), bandHeight)));
        EXPECT_FALSE(HasInk(picture.copy(0, 0, picture.width(), picture.height() / 2)));
    }
    EXPECT_EQ(grid.ownCamWindow()->owner(), QStringLiteral("ann"));
}

// Bob returns with another address and in capitals, so the mute can only reach his new player if
// it is remembered by name, regardless of letter case.
TEST_F(CamCellControlsTest, AMemberMutedFromTheCellStaysMutedForTheRun) {
    EXPECT_EQ(RightClick(Cam(QStringLiteral("bob")), QStringLiteral("Mute")).entries,
              QStringList{QStringLiteral("Mute")});
    EXPECT_FALSE(Heard(QStringLiteral("10.0.0.2")));
    EXPECT_TRUE(Heard(QStringLiteral("10.0.0.3")));

    // Another room, and bob again.
    grid.CloseAllCamViews();
    grid.OpenCamView(QStringLiteral("10.0.0.4"), QStringLiteral("BOB"));
    EXPECT_FALSE(Heard(QStringLiteral("10.0.0.4")));
    EXPECT_EQ(RightClick(Cam(QStringLiteral("BOB")), QStringLiteral("Unmute")).entries,
              QStringList{QStringLiteral("Unmute")});
    EXPECT_TRUE(Heard(QStringLiteral("10.0.0.4")));
}

TEST_F(CamCellControlsTest, TheOwnCellIsAlwaysMuted) {
    const Offered offered = RightClick(grid.ownCamWindow(), QStringLiteral("Unmute"));
    EXPECT_EQ(offered.entries, QStringList{QStringLiteral("Unmute")});
    EXPECT_EQ(offered.enabled, QList<bool>{false});
    EXPECT_FALSE(Heard(QStringLiteral("10.0.0.1")));
}

// Dan joins while everything is muted, so his new player has to start silent. After the release
// only bob, muted by his own entry, stays silent.
TEST_F(CamCellControlsTest, MutingAllSilencesEveryCameraAndGivesEachItsOwnChoiceBack) {
    RightClick(Cam(QStringLiteral("bob")), QStringLiteral("Mute"));
    grid.SetAllCamsMuted(true);
    grid.OpenCamView(QStringLiteral("10.0.0.5"), QStringLiteral("dan"));
    EXPECT_FALSE(Heard(QStringLiteral("10.0.0.3")));
    EXPECT_FALSE(Heard(QStringLiteral("10.0.0.5")));

    grid.SetAllCamsMuted(false);
    EXPECT_FALSE(Heard(QStringLiteral("10.0.0.2")));
    EXPECT_TRUE(Heard(QStringLiteral("10.0.0.3")));
    EXPECT_TRUE(Heard(QStringLiteral("10.0.0.5")));
}

}  // namespace
