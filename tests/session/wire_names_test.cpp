/*
 * Checks that bytes from the wire are shown as UTF-8 if the whole text is valid UTF-8 and as
 * Windows-1252 otherwise, and that WireNames turns a shown name back into the bytes it last came
 * with.
 */
#include <gtest/gtest.h>

#include "session/wire_names.h"
#include "tests/support/qt_printers.h"

namespace {

struct WireCase {
    const char* label;
    std::string bytes;
    QString shown;
};

class TextFromWireTest : public ::testing::TestWithParam<WireCase> {};

TEST_P(TextFromWireTest, ShowsUtf8AsSuchAndOtherBytesAsWindows1252) {
    EXPECT_EQ(TextFromWire(GetParam().bytes), GetParam().shown);
}

// One stray byte changes the reading of the whole text: C3 A4 E4 gives the three characters Ã¤ä,
// not ä twice.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextFromWireTest,
    ::testing::Values(WireCase{"Ascii", "bob", "bob"},
                      WireCase{"Utf8", "R\xC3\xA4um", QString::fromUtf8("Räum")},
                      WireCase{"Latin1", "R\xE4um", QString::fromUtf8("Räum")},
                      WireCase{"Windows1252Range", "\x80\x8A\x9F", QString::fromUtf8("€ŠŸ")},
                      WireCase{"UndefinedInWindows1252", "\x81", QString(QChar(0x81))},
                      WireCase{"Utf8ThenStrayByte", "\xC3\xA4\xE4", QString::fromUtf8("Ã¤ä")},
                      WireCase{"TruncatedUtf8", "a\xC3", QString::fromUtf8("aÃ")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WireNamesTest, NamesGoBackAsTheBytesTheyCameWith) {
    WireNames names;
    const QString latin1 = names.FromWire("R\xE4um");
    EXPECT_EQ(names.ToWire(latin1), "R\xE4um");
    EXPECT_EQ(names.ToWire(QString::fromUtf8("Räumchen")), "R\xC3\xA4umchen");

    // These bytes show as the same name as R\xE4um, so they replace the ones kept for it. A name
    // that never came in, like Räumchen, goes out as UTF-8.
    names.FromWire("R\xC3\xA4um");
    EXPECT_EQ(names.ToWire(latin1), "R\xC3\xA4um");
}

}  // namespace
