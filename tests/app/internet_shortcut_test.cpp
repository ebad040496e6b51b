/*
 * Checks how ReadShortcutUrl takes the address out of an Internet shortcut. Each table row is
 * written byte for byte to a temporary file and the address read back is compared with the
 * expected one; a separate test covers a file that does not exist.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/internet_shortcut.h"
#include "tests/support/qt_printers.h"

namespace {

struct ShortcutCase {
    const char* name;
    QByteArray content;
    QString url;
};

// Gtest finds this by argument lookup and shows the case's name in a failure message, not the raw
// bytes of the struct.
void PrintTo(const ShortcutCase& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

class ShortcutUrlTable : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutUrlTable, ReadsTheAddress) {
    QTemporaryDir folder;
    const QString file = folder.filePath("page.url");
    // Opened without the Text flag, so line ends and the byte order mark reach the disk just as
    // the table has them. It must be closed before the read, since QFile may still hold buffered
    // bytes.
    QFile shortcut(file);
    ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
    shortcut.write(GetParam().content);
    shortcut.close();
    EXPECT_EQ(ReadShortcutUrl(file), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutUrlTable,
    ::testing::Values(
        ShortcutCase{"SemicolonAndHashStayInTheValue",
                     "[InternetShortcut]\r\nURL=http://a.example/x;y?q=1#top\r\n",
                     "http://a.example/x;y?q=1#top"},
        ShortcutCase{"CommaAndBackslashStayInTheValue",
                     "[InternetShortcut]\nURL=file:///C:\\pages\\a,b.html\n",
                     "file:///C:\\pages\\a,b.html"},
        ShortcutCase{"SectionAndKeyIgnoreCaseAndBlanks",
                     "[ internetshortcut ]\r\n  url =  http://b.example/  \r\n",
                     "http://b.example/"},
        ShortcutCase{"EnclosingQuotesAreDropped",
                     "[InternetShortcut]\r\nURL=\"http://c.example/\"\r\n", "http://c.example/"},
        ShortcutCase{"OtherSectionsAndKeysDoNotCount",
                     "[DEFAULT]\r\nBASEURL=http://wrong.example/\r\nURL=http://wrong.example/\r\n"
                     "[InternetShortcut]\r\nIconFile=URL=x\r\nURLX=http://wrong.example/\r\n"
                     "URL=http://right.example/\r\n",
                     "http://right.example/"},
        ShortcutCase{"TheFirstKeyCounts",
                     "[InternetShortcut]\r\nURL=http://first.example/\r\nURL=http://second/\r\n",
                     "http://first.example/"},
        ShortcutCase{"ByteOrderMarkIsSkipped",
                     "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://d.example/\r\n",
                     "http://d.example/"},
        ShortcutCase{"NoKeyMeansNoAddress", "[InternetShortcut]\r\nIconIndex=0\r\n", ""},
        ShortcutCase{"AnEmptyValueIsEmpty", "[InternetShortcut]\r\nURL=\r\n", ""},
        ShortcutCase{"AnAddressAfterLongestOtherValuesIsRead",
                     "[DEFAULT]\r\nBASEURL=" + QByteArray(2047, 'b') +
                         "\r\n[InternetShortcut]\r\nIconFile=" + QByteArray(2047, 'i') +
                         "\r\nURL=" + QByteArray(2047, 'u') + "\r\n",
                     QString(kMaxShortcutUrlLength, 'u')},
        ShortcutCase{"LongAddressesAreCut",
                     "[InternetShortcut]\r\nURL=http://e.example/" + QByteArray(3000, 'x'),
                     "http://e.example/" + QString(kMaxShortcutUrlLength - 17, 'x')}));

// The folder is new and empty, so the name cannot exist; the result is an empty string, the same
// as for a shortcut without a URL key.
TEST(ShortcutUrl, AMissingFileHasNoAddress) {
    QTemporaryDir folder;
    EXPECT_EQ(ReadShortcutUrl(folder.filePath("missing.url")), "");
}

}  // namespace
