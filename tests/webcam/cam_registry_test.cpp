/*
 * Runs short scripts of open and close steps against the camera registry and checks which cameras
 * remain, in which cells and with which flags. Each GridCase gets a new GridFixture, whose Run
 * turns the steps into registry calls, and one test body compares the outcome with the row's
 * expectations. Separate tests cover the address a player is given and a player that cannot be
 * made. CamPlayerLog and the recording box service stand in for playback and message boxes.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "session/settings.h"
#include "tests/support/recording_box_service.h"
#include "tests/webcam/recording_cam_player.h"
#include "webcam/cam_registry.h"
#include "webcam/cam_wnd.h"
#include "webcam/yarnlet_view.h"

namespace {

// The camera column with players that play nothing, for the user ann.
struct GridFixture {
    GridFixture() {
        column.resize(740, 480);
        grid.SetCamViewerUserName(QStringLiteral("ann"));
    }

    // Runs steps of the form "open NAME ADDRESS", "close NAME" and "closeall"; an open
    // without an address passes an empty one.
    void Run(const std::vector<QString>& steps) {
        for (const QString& step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == "open") {
                // A step names the member first, whereas OpenCamView takes the address first.
                // value() yields an empty string for a missing word, which is how "open bob"
                // passes an empty address.
                grid.OpenCamView(words.value(2), words.value(1));
            } else if (words[0] == "close") {
                grid.CloseCamView(words.value(1));
            } else {
                // Reached by each first word other than open and close, so a misspelt step would
                // also close all remote cameras.
                grid.CloseAllCamViews();
            }
        }
    }

    // Lists the remote cameras only; the own one is reached through ownCamWindow().
    QStringList Owners() const {
        QStringList owners;
        for (const CCamWnd* window : grid.camWindows()) {
            owners << window->owner();
        }
        return owners;
    }

    // Writes one digit per cell, starting with cell 0. The own camera and one remote camera give
    // "110000".
    QString Flags() const {
        QString flags;
        for (int cell = 0; cell < kCamCellCount; ++cell) {
            flags += grid.cellFlag(cell) ? QLatin1Char('1') : QLatin1Char('0');
        }
        return flags;
    }

    QTemporaryDir folder;
    Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    RecordingBoxService boxes;
    CamPlayerLog players;
    CYarnletView column{settings, boxes, RecordingPlayers(players), nullptr};
    CamRegistry& grid = column.camRegistry();
};

struct GridCase {
    // Ends up in the test's name, so gtest requires it to be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::vector<QString> steps;
    // The remote cameras in position order, and the cell flags 0 to 5.
    QStringList owners;
    QString flags;
    // Whether an own camera window must exist. This is checked apart from the first flag, which
    // can be set without a window when the player cannot be made.
    bool ownCam;
    // Players stopped by closing all remote cameras.
    int stops;
};

// Has to stay above kGridCases, which copies it: objects in one file are initialised in the order
// they are defined.
const std::vector<QString> kOwnAndFiveOthers{"open ann 10.0.0.1", "open bob 10.0.0.2",
                                             "open cid 10.0.0.3", "open dan 10.0.0.4",
                                             "open eve 10.0.0.5", "open fay 10.0.0.6"};

// Takes the steps by value, so the shared list passed in is left unchanged.
std::vector<QString> Then(std::vector<QString> steps, const std::vector<QString>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Remote cameras stay packed from cell 1 on. With bob, cid and dan in cells 1 to 3, closing cid
// moves dan to cell 2 and clears flag 3, which gives "011000". Closing by name leaves the stop
// count at 0; closing all counts one stop per remote camera, two for bob and cid, and none for the
// own one.
const GridCase kGridCases[] = {
    {"RemoteCamerasFillCellsInOrder",
     {"open bob 10.0.0.2", "open cid 10.0.0.3", "open dan 10.0.0.4"},
     {"bob", "cid", "dan"},
     "011100",
     false,
     0},
    {"ClosingTheMiddleOneMovesTheLaterOnesDown",
     {"open bob 10.0.0.2", "open cid 10.0.0.3", "open dan 10.0.0.4", "close cid"},
     {"bob", "dan"},
     "011000",
     false,
     0},
    {"TheNextAfterAClosedOneTakesTheFreedCell",
     {"open bob 10.0.0.2", "open cid 10.0.0.3", "open dan 10.0.0.4", "close cid",
      "open eve 10.0.0.5"},
     {"bob", "dan", "eve"},
     "011100",
     false,
     0},
    {"ClosingANameWithoutCameraChangesNothing",
     {"open bob 10.0.0.2", "close nobody", "close ann"},
     {"bob"},
     "010000",
     false,
     0},
    {"ClosingMatchesTheNameWithoutLetterCase",
     {"open Bob 10.0.0.2", "open cid 10.0.0.3", "close bOB"},
     {"cid"},
     "010000",
     false,
     0},
    {"ClosingTakesTheFirstOfTwoWithTheSameName",
     {"open bob 10.0.0.2", "open cid 10.0.0.3", "open bob 10.0.0.4", "close BOB"},
     {"cid", "bob"},
     "011000",
     false,
     0},
    {"TheOwnNameFillsCellZeroAndIsNotCounted",
     kOwnAndFiveOthers,
     {"bob", "cid", "dan", "eve", "fay"},
     "111111",
     true,
     0},
    {"TheOwnNameIsRecognisedWithoutLetterCase", {"open ANN 10.0.0.1"}, {}, "100000", true, 0},
    {"ASixthRemoteCameraIsIgnored",
     Then(kOwnAndFiveOthers, {"open gus 10.0.0.7"}),
     {"bob", "cid", "dan", "eve", "fay"},
     "111111",
     true,
     0},
    {"CloseAllStopsTheRemoteCamerasAndKeepsCellZero",
     {"open ann 10.0.0.1", "open bob 10.0.0.2", "open cid 10.0.0.3", "closeall"},
     {},
     "100000",
     true,
     2},
    {"AfterCloseAllTheNextRemoteCameraGoesToCellOne",
     {"open bob 10.0.0.2", "open cid 10.0.0.3", "closeall", "open dan 10.0.0.4"},
     {"dan"},
     "010000",
     false,
     2},
    {"AnEmptyAddressOpensNothing", {"open bob", "open ann"}, {}, "000000", false, 0},
    {"AnAddressThatIsNoHostOpensNothing",
     {"open bob 10.0.0.2;reboot", "open cid http://x/", "open ann a/../b"},
     {},
     "000000",
     false,
     0},
};

class CamRegistryRules : public ::testing::TestWithParam<GridCase> {};

TEST_P(CamRegistryRules, KeepPositionsCellsAndFlags) {
    const GridCase& c = GetParam();
    GridFixture fixture;
    fixture.Run(c.steps);

    EXPECT_EQ(fixture.Owners(), c.owners);
    EXPECT_EQ(fixture.grid.camCount(), c.owners.size());
    EXPECT_EQ(fixture.Flags(), c.flags);
    EXPECT_EQ(fixture.players.stops, c.stops);
    // No script may raise a message box, including those with a refused address or one remote
    // camera too many.
    EXPECT_TRUE(fixture.boxes.boxes.empty());
    const std::vector<CCamWnd*> windows = fixture.grid.camWindows();
    // Positions count from 1 because cell 0 belongs to the own camera, so the window at index 0
    // must report slot 1.
    for (int position = 1; position <= int(windows.size()); ++position) {
        EXPECT_EQ(windows[position - 1]->slot(), position);
        EXPECT_EQ(windows[position - 1]->cellRect(), CamCellRect(position));
    }
    // Stops the test on a mismatch, so the dereference below is reached only with a window
    // present.
    ASSERT_EQ(fixture.grid.ownCamWindow() != nullptr, c.ownCam);
    if (c.ownCam) {
        EXPECT_EQ(fixture.grid.ownCamWindow()->cellRect(), QRect(26, 28, 204, 187));
    }
}

INSTANTIATE_TEST_SUITE_P(Grid, CamRegistryRules, ::testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CamRegistry, PlaysTheMemberAddressOnTheCamStreamPort) {
    GridFixture fixture;
    // Set after the column was built, so the port must be read from the settings no earlier than
    // when a camera is opened. The file name keeps port 7070 regardless; only the address handed
    // to the player uses 7123, and only there does the IPv6 literal get brackets.
    fixture.settings.setValue(setting_keys::kCamStreamPort, 7123);
    fixture.Run({"open bob 10.0.0.5", "open ann ::1"});

    ASSERT_EQ(fixture.grid.camCount(), 1);
    EXPECT_EQ(fixture.grid.camWindows()[0]->fileName(), "mms://10.0.0.5:7070");
    EXPECT_EQ(fixture.grid.ownCamWindow()->fileName(), "mms://::1:7070");
    EXPECT_EQ(fixture.players.played,
              (QStringList{"http://10.0.0.5:7123/", "http://[::1]:7123/ muted"}));
}

// The two failures differ: bob takes no cell at all, while the own cell keeps its flag although it
// has no window. Cid, opened once players can be made again, therefore lands in cell 1.
TEST(CamRegistry, APlayerThatCannotBeMadeIsReportedAndOccupiesNoCell) {
    GridFixture fixture;
    fixture.players.failCreate = true;
    fixture.Run({"open bob 10.0.0.2", "open ann 10.0.0.1"});

    EXPECT_EQ(fixture.boxes.texts(),
              (QStringList{"Failed to create", "Failed to create local host"}));
    for (const BoxRequest& box : fixture.boxes.boxes) {
        EXPECT_TRUE(box.caption.isEmpty());
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
    }
    EXPECT_EQ(fixture.grid.camCount(), 0);
    EXPECT_EQ(fixture.Flags(), "100000");
    EXPECT_EQ(fixture.grid.ownCamWindow(), nullptr);

    fixture.players.failCreate = false;
    fixture.Run({"open cid 10.0.0.3"});
    EXPECT_EQ(fixture.grid.camWindows()[0]->cellRect(), CamCellRect(1));
}

}  // namespace
