/*
 * Checks that a stored language flag maps back to its language only on an exact match, so case and
 * spacing count and anything else falls back to English, and that every index survives the round
 * trip through its flag.
 */
#include "lang/languages.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(LanguageFlags, StoredNamesMapBackToTheirLanguageExactly) {
    const std::pair<const char*, int> cases[] = {
        {"English", pv::kEnglish},
        {"ChineseGB", pv::kSimplifiedChinese},
        {"ChineseBIG5", pv::kTraditionalChinese},
        {"chinesegb", pv::kEnglish},
        {"ChineseGB ", pv::kEnglish},
        {" ChineseGB", pv::kEnglish},
        {"CHINESEBIG5", pv::kEnglish},
        {"ChineseBig5", pv::kEnglish},
        {"", pv::kEnglish},
        {"French", pv::kEnglish},
    };
    for (const auto& [flag, index] : cases) {
        EXPECT_EQ(pv::LanguageIndexForFlag(flag), index) << '"' << flag << '"';
    }
    for (int i = 0; i < pv::kLanguageCount; ++i) {
        EXPECT_EQ(pv::LanguageIndexForFlag(pv::LanguageFlagFor(i)), i);
    }
    // An index outside 0 to kLanguageCount - 1, at either end, gives the English flag rather than
    // failing.
    EXPECT_EQ(pv::LanguageFlagFor(-1), "English");
    EXPECT_EQ(pv::LanguageFlagFor(pv::kLanguageCount), "English");
}

}  // namespace
