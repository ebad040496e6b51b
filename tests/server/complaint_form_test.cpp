/*
 * Checks, without a server, how ReadComplaintForm splits the parts of a 1001 message into two
 * reason flags, a text and the accused, and how it limits the text. Each test runs a table of
 * parts against expected results.
 */
#include <gtest/gtest.h>

#include "server/complaint_desk.h"

namespace {
struct FormCase {
    std::vector<std::string> parts;
    bool nudism;
    bool profoundnity;
    std::string text;
};
}  // namespace

TEST(ReadComplaintForm, TakesReasonsFirstTheAccusedLastAndTheTextBetween) {
    // The part just before the accused is always text: "nudism", "BOB" gives the text "nudism" and
    // no flag, while "nudism", "", "BOB" sets the flag. Reasons count only ahead of the first
    // other word.
    const std::vector<FormCase> cases = {
        {{"1001", "", "BOB"}, false, false, ""},
        {{"1001", "nudism", "", "BOB"}, true, false, ""},
        {{"1001", "nudism", "profoundnity", "rude", "BOB"}, true, true, "rude"},
        {{"1001", "nudism", "BOB"}, false, false, "nudism"},
        {{"1001", "profoundnity", "a", "", "b", "BOB"}, false, true, "a#@&##@&#b"},
        {{"1001", "text", "nudism", "BOB"}, false, false, "text#@&#nudism"},
    };
    for (const auto& c : cases) {
        const auto form = ReadComplaintForm(c.parts);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->accused, "BOB");
        EXPECT_EQ(form->nudism, c.nudism) << c.text;
        EXPECT_EQ(form->profoundnity, c.profoundnity) << c.text;
        EXPECT_EQ(form->text, c.text);
    }
    // With no part left for the text, there is no form.
    EXPECT_FALSE(ReadComplaintForm({"1001", "BOB"}));
}

TEST(ReadComplaintForm, CutsTheTextToFourKibibytesBetweenCharacters) {
    const std::string eAcute = "\xc3\xa9";
    // The separator counts too: 2000 + 4 + 2092 = 4096. After 4095 letters the two-byte character
    // would end at 4097, so it goes entirely; after 4094 it ends at 4096 and stays.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{std::string(4096, 'a')}, std::string(4096, 'a')},
        {{std::string(4097, 'a')}, std::string(4096, 'a')},
        {{std::string(2000, 'a'), std::string(3000, 'b')},
         std::string(2000, 'a') + "#@&#" + std::string(2092, 'b')},
        {{std::string(4095, 'a') + eAcute}, std::string(4095, 'a')},
        {{std::string(4094, 'a') + eAcute + "z"}, std::string(4094, 'a') + eAcute},
    };
    for (const auto& [textParts, stored] : cases) {
        std::vector<std::string> parts = {"1001"};
        parts.insert(parts.end(), textParts.begin(), textParts.end());
        parts.push_back("BOB");
        EXPECT_EQ(ReadComplaintForm(parts)->text, stored) << stored.size();
    }
}
