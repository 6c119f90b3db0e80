#include "views/row_wrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every character 10 wide; a tab runs to the next multiple of 40.
double Advance(QChar ch, double x) {
    if (ch == QLatin1Char('\t')) {
        return (std::floor(x / 40) + 1) * 40 - x;
    }
    return 10;
}

std::vector<int> Rows(const char* line, double width) {
    std::vector<int> starts;
    const QString text = QString::fromLatin1(line);
    pv::WrapRows(
        text, width, [&text](int i, double x) { return Advance(text[i], x); }, starts);
    return starts;
}

TEST(WrapRows, BreaksAfterBlanksOrAnywhereInALongWord) {
    struct Case {
        const char* line;
        double width;
        std::vector<int> starts;
    } cases[] = {
        {"", 100, {0}},
        {"abcdefghij", 100, {0}},       // exactly full
        {"abcdefghijk", 100, {0, 10}},  // a word with no blank: anywhere
        {"abcdefghijklmnopqrstuvwxyz", 100, {0, 10, 20}},
        {"41 42 43 44 45 ", 40, {0, 3, 6, 9, 12}},  // hex cells never split
        {"41 42 43 44 45 ", 50, {0, 6, 12}},        // the blank may hang past the width
        {"ab cdefghijklmn", 50, {0, 3, 8, 13}},     // the long word then breaks anywhere
        {"ab\tcd", 50, {0, 3}},                     // a tab reaches 40: "cd" would end at 60
        {"x", 5, {0}},                              // a row always holds a character
        {"xyz", 5, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows(c.line, c.width), c.starts) << c.line << " in " << c.width;
    }
}

}  // namespace
