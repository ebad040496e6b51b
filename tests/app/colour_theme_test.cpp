/*
 * Measures how readable the client's text is by computing the contrast of text and background
 * colours taken from widget palettes, and checks that switching themes changes the lists and
 * leaves the dialogs alone. The parameterised fixture writes a theme to a settings file in a
 * temporary folder, starts the client from it and collects one ratio for each surface. The other
 * tests start with no settings file and change the theme while the client runs, directly or
 * through the preferences dialog. The application's style sheet is shared by the whole process, so
 * each test clears it at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <iostream>

#include "app/client_wiring.h"
#include "app/log_on_dlg.h"
#include "app/main_frame.h"
#include "app/preferences_dlg.h"
#include "chat/room_chat_dlg.h"
#include "panes/buddy_list_pane.h"
#include "panes/info_list_ctrl.h"
#include "panes/members_pane.h"
#include "panes/rooms_pane.h"
#include "session/file_paths.h"
#include "session/log_on_file.h"
#include "tests/support/recording_box_service.h"

namespace {

// The relative luminance and contrast ratio of the web content accessibility guidelines.
double Luminance(const QColor& colour) {
    // Undoes the sRGB gamma of a channel from 0 to 1: very dark values lie on a straight line, the
    // others on a power curve. The weights below add up to 1, so white has luminance 1 and black
    // 0.
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    // The lighter colour is always on top, so the order of the arguments does not matter and the
    // ratio is at least 1. White on black gives (1 + 0.05) / (0 + 0.05) = 21, the highest
    // possible; equal colours give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

struct Measured {
    QString surface;
    double ratio;
};

// The whole client with the given Theme setting, its colours applied as at start and the
// dialogs' colours set as after the first log-on.
class ColourThemeTest : public ::testing::TestWithParam<QString> {
  protected:
    // The temporary QSettings writes its file when it is destroyed at the end of the statement, so
    // the theme is on disk before the client is built on the same path.
    void SetUp() override {
        QSettings(settingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("Theme"), GetParam());
        wiring = std::make_unique<ClientWiring>(ClientPlace{settingsFile(), folder.path(), &boxes});
        wiring->SetDialogColours();
    }
    // The style sheet belongs to the application and outlives the client, so without this the next
    // test would start with these dialog colours.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    QString settingsFile() const { return folder.filePath(QStringLiteral("ovalo.ini")); }

    // Appends two ratios for the view. Ordinary rows need two palettes, since the viewport can
    // have a background of its own; a selected row takes both colours from the view.
    static void MeasureView(const QString& name, const QAbstractItemView* view,
                            QList<Measured>& ratios) {
        // The text is drawn in the view's colours on the background of its viewport.
        const QPalette& colours = view->palette();
        ratios.append({name + QStringLiteral(" rows"),
                       Contrast(colours.color(QPalette::Text),
                                view->viewport()->palette().color(QPalette::Base))});
        ratios.append({name + QStringLiteral(" selected row"),
                       Contrast(colours.color(QPalette::HighlightedText),
                                colours.color(QPalette::Highlight))});
    }

    // Every label and check box of the dialog against the dialog's background, as the style
    // sheet leaves them once polished.
    static void MeasureDialog(const QString& name, QDialog& dialog, QList<Measured>& ratios) {
        // A style sheet changes a widget's palette only when the widget is polished, which
        // normally happens on first show. These dialogs are not shown here, so it is forced before
        // the colours are read, for the dialog and below for each child.
        dialog.ensurePolished();
        const QColor background = dialog.palette().color(QPalette::Window);
        const auto measure = [&](QWidget* widget, const QString& text) {
            widget->ensurePolished();
            // A label without text, such as one that holds only a picture, has nothing to read and
            // gets no ratio.
            if (!text.isEmpty()) {
                ratios.append(
                    {name + QStringLiteral(" text \"") + text + QLatin1Char('"'),
                     Contrast(widget->palette().color(QPalette::WindowText), background)});
            }
        };
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            measure(label, label->text());
        }
        for (QAbstractButton* box : dialog.findChildren<QCheckBox*>()) {
            measure(box, box->text());
        }
    }

    // The lists and the chat window belong to the running client, while the box and the two other
    // dialogs are built here just to be measured. The ratios hold copies of names and numbers, so
    // they stay valid after those dialogs are gone.
    QList<Measured> MeasureEverySurface() {
        QList<Measured> ratios;
        MeasureView(QStringLiteral("rooms list"), wiring->mainWindow().roomsPane()->roomsList(),
                    ratios);
        MeasureView(QStringLiteral("members list"), wiring->membersPane().membersList(), ratios);
        MeasureView(QStringLiteral("buddy tree"), wiring->buddyPane().buddyTree(), ratios);
        QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("Connection failed"));
        MeasureDialog(QStringLiteral("box"), box, ratios);
        const FilePaths paths(wiring->settings(), folder.path());
        const LogOnFile logOnFile(paths);
        CLogOnDlg logOn(logOnFile, boxes);
        MeasureDialog(QStringLiteral("log-on dialog"), logOn, ratios);
        CPreferencesDlg preferences(wiring->settings(), paths, boxes, {});
        MeasureDialog(QStringLiteral("preferences dialog"), preferences, ratios);
        MeasureDialog(QStringLiteral("room chat window"), *wiring->mainWindow().roomChatDialog(),
                      ratios);
        return ratios;
    }

    // Members are destroyed in reverse order, so the client goes first, while the box service it
    // points to and its folder still exist. Keep `wiring` last.
    QTemporaryDir folder;
    RecordingBoxService boxes;
    std::unique_ptr<ClientWiring> wiring;
};

// Both themes print their ratios, but only the readable one has to reach the limit; the classic
// run is there for comparison.
TEST_P(ColourThemeTest, ReadableTextReachesFourAndAHalfToOne) {
    const bool readable = GetParam() == QStringLiteral("readable");
    for (const Measured& measured : MeasureEverySurface()) {
        std::cout << GetParam().toStdString() << ": " << measured.surface.toStdString() << " "
                  << measured.ratio << ":1\n";
        if (readable) {
            EXPECT_GE(measured.ratio, 4.5) << measured.surface.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ColourThemeTest,
                         ::testing::Values(QStringLiteral("classic"), QStringLiteral("readable")));

// The classic theme is the program's own colours: the lists keep what the pages gave them.
// A theme chosen during the run is applied to them at once, and the classic one brings them
// back.
TEST(ClassicColourTheme, LeavesThePagesColoursAsTheyAreAndComesBackAfterTheReadableOne) {
    QTemporaryDir folder;
    RecordingBoxService boxes;
    ClientWiring wiring(
        ClientPlace{folder.filePath(QStringLiteral("ovalo.ini")), folder.path(), &boxes});
    CInfoListCtrl* rooms = wiring.mainWindow().roomsPane()->roomsList();
    EXPECT_EQ(rooms->palette().color(QPalette::Base), QColor(34, 139, 34));
    EXPECT_EQ(rooms->palette().color(QPalette::Text), QColor(60, 20, 220));
    EXPECT_EQ(wiring.buddyPane().buddyTree()->palette().color(QPalette::Text), QColor(127, 0, 0));
    // The members list has no text colour of its own, so it is compared with the application's
    // palette rather than with a fixed colour.
    EXPECT_EQ(wiring.membersPane().membersList()->palette().color(QPalette::Text),
              QApplication::palette().color(QPalette::Text));

    wiring.SetDialogColours();
    // Taken after the dialog colours are set and before the theme changes, so that the comparison
    // at the end would show a style sheet rebuilt during the run.
    const QString classicDialogs = qApp->styleSheet();
    const QFont headerFont = rooms->horizontalHeader()->font();
    // Storing the setting is one step and applying it another: the lists are checked only after
    // ApplyColourTheme.
    wiring.settings().setValue(QStringLiteral("Theme"), QStringLiteral("readable"));
    wiring.ApplyColourTheme();
    // The background is read from the viewport and the text from the list itself, the same pair
    // that MeasureView uses for rows.
    EXPECT_EQ(rooms->viewport()->palette().color(QPalette::Base), QColor(20, 90, 20));
    EXPECT_EQ(rooms->palette().color(QPalette::Text), QColor(215, 225, 255));

    wiring.settings().setValue(QStringLiteral("Theme"), QStringLiteral("classic"));
    wiring.ApplyColourTheme();
    EXPECT_EQ(rooms->palette().color(QPalette::Text), QColor(60, 20, 220));
    EXPECT_EQ(wiring.membersPane().membersList()->palette().color(QPalette::Text),
              QApplication::palette().color(QPalette::Text));
    // The dialogs follow at the next start; what the widgets inherit stays as it was.
    EXPECT_EQ(qApp->styleSheet(), classicDialogs);
    EXPECT_EQ(rooms->horizontalHeader()->font(), headerFont);
    qApp->setStyleSheet(QString());
}

// OK in Options > Preferences... gives the lists the theme chosen there at once.
TEST(ColourThemeFromPreferences, OkRepaintsTheLists) {
    QTemporaryDir folder;
    RecordingBoxService boxes;
    ClientWiring wiring(
        ClientPlace{folder.filePath(QStringLiteral("ovalo.ini")), folder.path(), &boxes});
    wiring.SetDialogColours();
    const QString classicDialogs = qApp->styleSheet();
    // Triggering the menu entry blocks while the modal dialog is open, so the dialog has to be
    // operated from inside its event loop. The timer is set beforehand and fires once that loop
    // runs.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CPreferencesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->themeBox()->setFocus();
        // One step down in the box moves from the classic theme, in force without a settings file,
        // to the readable one checked below.
        QTest::keyClick(dialog->themeBox(), Qt::Key_Down);
        dialog->accept();
    });
    // Finds the entry by its visible titles, ampersands included, so renaming the menu or the
    // entry means changing the text here. If nothing matched, no dialog would open and the theme
    // check below would fail.
    for (QAction* title : wiring.mainWindow().menuBar()->actions()) {
        if (title->text() == QStringLiteral("&Options")) {
            for (QAction* entry : title->menu()->actions()) {
                if (entry->text() == QStringLiteral("&Preferences...")) {
                    entry->trigger();
                }
            }
        }
    }
    EXPECT_EQ(wiring.settings().theme(), QStringLiteral("readable"));
    EXPECT_EQ(
        wiring.mainWindow().roomsPane()->roomsList()->viewport()->palette().color(QPalette::Base),
        QColor(20, 90, 20));
    EXPECT_EQ(qApp->styleSheet(), classicDialogs);
    qApp->setStyleSheet(QString());
}

}  // namespace
