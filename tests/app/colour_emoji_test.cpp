/*
 * Draws emoji in real widgets and web pages, grabs what appeared as an image and counts the
 * clearly coloured pixels. The suite chooses the fonts once; each widget case then builds its own
 * widget, waits until its window is exposed and measures the grab. A colour count alone would not
 * tell which font drew the letters, so the same text is also laid out in the widget's font and the
 * family of each glyph run is checked. Web pages load asynchronously, so they are measured only
 * after the load has finished and something is visible.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTreeWidget>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "app/colour_emoji.h"
#include "chat/chat_edit.h"
#include "chat/room_chat_dlg.h"
#include "panes/info_list_ctrl.h"
#include "tests/support/recording_ports.h"
#include "tests/support/image_ink.h"

namespace {

const QString kFace = QString::fromUtf8("\U0001F600");
// The heart stands here without a variation selector, a form that Unicode shows as plain text by
// default, so it depends on the font choice more than the face does.
const QString kHeart = QString::fromUtf8("\u2764");
const QString kEmoji = kFace + u' ' + kHeart;

// Pixels whose channels differ clearly: a grey-scale glyph has none.
int ColouredPixels(const QImage& image) {
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int high = std::max({pixel.red(), pixel.green(), pixel.blue()});
            const int low = std::min({pixel.red(), pixel.green(), pixel.blue()});
            // The comparison adds 1 or 0. A pixel of (250, 200, 40) has a spread of 210 and
            // counts; a grey (90, 90, 90) has 0 and does not.
            coloured += high - low > 60;
        }
    }
    return coloured;
}

// The families of the glyph runs that draw the characters from..from+length of the text
// laid out in the font.
QStringList RunFamilies(const QString& text, const QFont& font, int from, int length) {
    // Glyph runs exist only after a line has been created between beginLayout and endLayout.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns(from, length)) {
        families << run.rawFont().familyName();
    }
    return families;
}

class ColourEmojiTest : public ::testing::Test {
  protected:
    // The fonts are chosen once for the whole run, before any widget draws text.
    static void SetUpTestSuite() { PreferColourEmoji(); }
};

TEST_F(ColourEmojiTest, EveryKindOfTextWidgetDrawsEmojiInColourAndLettersInItsTextFont) {
    RecordingUi ui;
    const SessionState session;
    const struct {
        const char* name;
        std::function<QWidget*(QWidget& window)> show;
    } widgets[] = {
        {"chat history",
         [&](QWidget&) {
             // Built without a parent, so it is a top-level window of its own and `window` does
             // not delete it; the end of the loop does.
             auto* chat = new CRoomChatDlg(ui, session);
             chat->AppendRoomLine(QStringLiteral("bob"), kEmoji);
             chat->show();
             return chat->history()->viewport();
         }},
        {"list row",
         [](QWidget& window) {
             auto* list = new CInfoListCtrl(QStringLiteral("ROOMS"), &window);
             list->AppendRow(kEmoji);
             list->resize(220, 120);
             return list->viewport();
         }},
        {"label in the application font",
         [](QWidget& window) {
             auto* label = new QLabel(kEmoji, &window);
             label->resize(200, 40);
             return label;
         }},
        {"tree in Arial",
         [](QWidget& window) {
             auto* tree = new QTreeWidget(&window);
             tree->setFont(QFont(QStringLiteral("Arial"), 10));
             tree->addTopLevelItem(new QTreeWidgetItem(QStringList{kEmoji}));
             tree->resize(200, 120);
             return tree->viewport();
         }},
    };
    for (const auto& widget : widgets) {
        QWidget window;
        QWidget* drawn = widget.show(window);
        window.resize(240, 140);
        window.show();
        // Waits for the window that really holds the widget, which for the chat is not `window`.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drawn->window())) << widget.name;
        EXPECT_GT(ColouredPixels(drawn->grab().toImage()), 20) << widget.name;
        // Positions count UTF-16 units: "a1 " takes 0 to 2, the face is a surrogate pair at 3 and
        // 4, and the heart is the single unit at 6.
        const QString text = QStringLiteral("a1 ") + kEmoji;
        const QStringList letters = RunFamilies(text, drawn->font(), 0, 3);
        EXPECT_FALSE(letters.contains("Noto Color Emoji")) << widget.name;
        for (const QString& emoji : {kFace, kHeart}) {
            EXPECT_EQ(RunFamilies(text, drawn->font(), int(text.indexOf(emoji)), int(emoji.size())),
                      QStringList{"Noto Color Emoji"})
                << widget.name;
        }
        if (QWidget* top = drawn->window(); top != &window) {
            delete top;
        }
    }
}

TEST_F(ColourEmojiTest, WebPagesDrawEmojiInColourInEachGenericFamily) {
    for (const char* family : {"sans-serif", "serif", "Tahoma, sans-serif"}) {
        QWebEngineView view;
        view.resize(300, 120);
        view.show();
        // The spy must exist before setHtml, or a quick load could finish unseen.
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml(QStringLiteral("<body style='margin:0;background:#fff;color:#000;font:48px "
                                    "%1'>\U0001F600 \u2764\uFE0F</body>")
                         .arg(QString::fromUtf8(family)));
        ASSERT_TRUE(loaded.wait(20000)) << family;
        // A finished load does not mean a painted page, so the grab is repeated until it shows
        // ink.
        ASSERT_TRUE(QTest::qWaitFor([&] { return HasInk(view.grab().toImage()); }, 10000))
            << family;
        EXPECT_GT(ColouredPixels(view.grab().toImage()), 100) << family;
    }
}

}  // namespace
