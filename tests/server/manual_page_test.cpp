/*
 * Compares the options printed by tovrin --help with those in the manual page, in both directions.
 * Each source is reduced by a regular expression to a set of names, and each difference becomes a
 * line in one failure message.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <set>
#include <string>

namespace {

using Options = std::set<std::string>;

// The options that `tovrin --help` lists: each line that starts with two blanks and "--".
Options HelpOptions() {
    QProcess tovrin;
    tovrin.start(TOVRIN_EXECUTABLE, {"--help"});
    // The expectation does not end the function, as a fatal assertion cannot be used where a value
    // is returned.
    EXPECT_TRUE(tovrin.waitForFinished(10000));
    static const QRegularExpression option("^  (--[a-z-]+)", QRegularExpression::MultilineOption);
    Options options;
    for (const auto& match :
         option.globalMatch(QString::fromUtf8(tovrin.readAllStandardOutput()))) {
        options.insert(match.captured(1).toStdString());
    }
    return options;
}

// The options that the manual page describes: each item of a tagged list (".TP") whose tag
// is an option in bold.
Options ManualPageOptions() {
    QFile page(TOVRIN_MANUAL_PAGE);
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << TOVRIN_MANUAL_PAGE;
    // Hyphens in the tag are matched only in their escaped roff form, so "\-\-port" is found and
    // then turned into "--port" to compare with the help text.
    static const QRegularExpression item("^\\.TP\\n\\.B[IR]? ((?:\\\\-|[a-z])+)",
                                         QRegularExpression::MultilineOption);
    Options options;
    for (const auto& match : item.globalMatch(QString::fromUtf8(page.readAll()))) {
        options.insert(
            match.captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-")).toStdString());
    }
    return options;
}

// Looks one way only, so a full comparison takes two calls with the sets swapped.
std::string Missing(const Options& from, const Options& in, const std::string& where) {
    std::string missing;
    for (const std::string& option : from) {
        if (!in.contains(option)) {
            missing += option + " is missing from " + where + "\n";
        }
    }
    return missing;
}

TEST(ManualPageTest, DescribesEveryOptionThatHelpListsAndNoOther) {
    const Options help = HelpOptions();
    const Options page = ManualPageOptions();
    // Two empty sets would agree, so without this check a failed run and an unmatched page could
    // pass.
    ASSERT_TRUE(help.contains("--port")) << "tovrin --help lists no options";
    const std::string missing =
        Missing(help, page, "the manual page " TOVRIN_MANUAL_PAGE " (tovrin --help lists it)") +
        Missing(page, help, "tovrin --help (the manual page describes it)");
    EXPECT_TRUE(missing.empty()) << missing;
}

}  // namespace
