/*
 * Triggers the checkable mute entry of the options menu twice and checks that the camera registry
 * follows it on and off.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include "tests/app/frame_fixture.h"
#include "webcam/cam_registry.h"
#include "webcam/yarnlet_view.h"

namespace {

// Emits aboutToShow before searching, so the entry is returned with its enabling rules applied.
// Texts are compared with their ampersands; null means that no entry matched.
QAction* OptionsEntry(CMainFrame& frame, const QString& text) {
    for (QAction* title : frame.menuBar()->actions()) {
        if (title->text() == QStringLiteral("&Options")) {
            emit title->menu()->aboutToShow();
            for (QAction* entry : title->menu()->actions()) {
                if (entry->text() == text) {
                    return entry;
                }
            }
        }
    }
    return nullptr;
}

class MuteAllCamerasTest : public ::testing::Test, public FrameFixture {};

TEST_F(MuteAllCamerasTest, TheOptionsEntryMutesAndUnmutesEveryCamera) {
    QAction* entry = OptionsEntry(frame, QStringLiteral("&Mute All Cameras"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_FALSE(entry->isChecked());

    entry->trigger();
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(frame.camView()->camRegistry().allCamsMuted());
    // The same entry also unmutes: a second trigger clears the check and the registry's state with
    // it.
    entry->trigger();
    EXPECT_FALSE(frame.camView()->camRegistry().allCamsMuted());
}

}  // namespace
