#include "views/shown_lines.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

#include "views/view_lines.h"

using namespace Qt::StringLiterals;

namespace {

using pv::ShownLines;

// Lines fed through commits as a view takes them, every character 10 wide except 'W' (20).
struct Shown : ::testing::Test {
    Shown() {
        shown.SetLayout([](char32_t ch) { return ch == U'W' ? 20.0 : 10.0; }, 100);
    }
    void Add(const QString& text) {
        bool first = true;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (!first) {
                lines.AppendLineEnd();
            }
            first = false;
            lines.Append(line);
        }
        shown.Apply(lines.TakeCommit());
    }
    pv::ViewLines lines;
    ShownLines shown;
};

// Whatever the order of changes and catch-ups, what is shown ends up as the lines' text,
// with each line's prefix and mark.
TEST_F(Shown, FollowsTheLinesThroughAnyChanges) {
    // As a view does: a clear is taken at once, the rest at the next catch-up.
    lines.SetChangeHook([this](bool now) {
        if (now) {
            shown.Apply(lines.TakeCommit());
        }
    });
    std::mt19937 rng(11);
    for (int step = 0; step < 3000; ++step) {
        switch (rng() % 9) {
            case 0:
            case 1:
            case 2:
                lines.Append(QString(1 + static_cast<int>(rng() % 120), QChar('a' + step % 26)));
                break;
            case 8:
                // A mark may come to a line already shown; a prefix only to one just begun.
                if (rng() % 2 == 0) {
                    lines.SetMark(rng() % 2 ? pv::LineMark::Right : pv::LineMark::Wrong);
                } else if (lines.LastLineEmpty()) {
                    lines.Append(QStringLiteral("12:00 "));
                    lines.SetPrefix(6);
                }
                break;
            case 3:
            case 4:
                lines.AppendLineEnd();
                break;
            case 5:
                lines.DeleteFirstLine();
                break;
            case 6:
                if (rng() % 20 == 0) {
                    lines.Clear();
                    ASSERT_EQ(shown.Text(), lines.Text()) << "a clear shows at once";
                }
                break;
            case 7:
                if (lines.Pending()) {
                    shown.Apply(lines.TakeCommit());
                }
                ASSERT_EQ(shown.Text(), lines.Text()) << "step " << step;
                ASSERT_EQ(shown.TextLength(), shown.Text().size());
                for (int i = 0; i < shown.LineCount(); ++i) {
                    ASSERT_TRUE(shown.Tag(i) == lines.Tag(i)) << "step " << step << " line " << i;
                }
                break;
        }
    }
}

// Rows run across lines with each line's place in the text; a new width wraps them again.
TEST_F(Shown, RowsRunAcrossLinesAndRewrapForANewWidth) {
    Add("aaaa bbbb cccc\n\nWWWWWWW");
    EXPECT_EQ(shown.LineCount(), 3);
    // 14 characters at 10 in 100: "aaaa bbbb " and "cccc"; an empty line; 7 wide ones in 5+2.
    ASSERT_EQ(shown.RowCount(), 5);
    const std::vector<ShownLines::Row> rows = shown.RowsFrom(1, 10);
    ASSERT_EQ(rows.size(), 4u);
    const int expected[4][4] = {{0, 10, 14, 0}, {1, 0, 0, 15}, {2, 0, 5, 16}, {2, 5, 7, 16}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ((std::vector<int>{rows[i].line, rows[i].begin, rows[i].end, rows[i].lineOffset}),
                  (std::vector<int>(std::begin(expected[i]), std::end(expected[i]))))
            << "row " << i + 1;
    }
    EXPECT_EQ(shown.RowsFrom(4, 1).size(), 1u);
    EXPECT_TRUE(shown.RowsFrom(5, 1).empty());

    shown.SetLayout([](char32_t) { return 10.0; }, 1000);
    EXPECT_EQ(shown.RowCount(), 3);
}

// A character's place and the character at a place agree, tabs and wrapped rows included;
// a place between two characters goes to the nearer, past the rows to the last.
TEST_F(Shown, PlacesAndPositionsAgree) {
    Add("ab\tc\nlong line here\nW");
    //  row 0: "ab\tc" (tab from 20 to 80); rows 1-2: "long line " "here"; row 3: "W"
    struct Case {
        int pos;
        int row;
        double x;
        double width;
    } cases[] = {
        {0, 0, 0, 10},  {2, 0, 20, 60}, {3, 0, 80, 10}, {4, 0, 90, 0},  {5, 1, 0, 10},
        {15, 2, 0, 10}, {19, 2, 40, 0}, {20, 3, 0, 20}, {21, 3, 20, 0},
    };
    for (const Case& c : cases) {
        const ShownLines::Spot spot = shown.SpotOf(c.pos);
        EXPECT_EQ(spot.row, c.row) << c.pos;
        EXPECT_DOUBLE_EQ(spot.x, c.x) << c.pos;
        EXPECT_DOUBLE_EQ(spot.width, c.width) << c.pos;
        EXPECT_EQ(shown.PositionAt(c.row, c.x + c.width / 4), c.pos) << c.pos;
    }
    EXPECT_EQ(shown.PositionAt(0, 55), 3);  // past the middle of the tab
    EXPECT_EQ(shown.PositionAt(0, 45), 2);
    EXPECT_EQ(shown.PositionAt(0, 500), 4);  // right of a row: its end
    EXPECT_EQ(shown.PositionAt(-3, 0), 0);
    EXPECT_EQ(shown.PositionAt(40, 500), 21);
}

// A character past U+FFFF is two units of the text but one character on screen: no row,
// position, selection or word ever splits it. 'W' and ideographs are 20 wide here.
TEST(ShownPairs, NeverSplitACharacterPastUFFFF) {
    ShownLines shown;
    shown.SetLayout([](char32_t ch) { return ch == U'W' || ch > 0x3000 ? 20.0 : 10.0; }, 50);
    pv::ViewLines lines;
    const QString pair = QString::fromUcs4(U"\U00020000");
    lines.Append("ab" + pair + pair + u"中"_s);  // 10 + 10 + 20 + 20 + 20
    shown.Apply(lines.TakeCommit());
    // "ab" and one pair fill 40 of 50; the next pair goes to a row of its own, whole.
    ASSERT_EQ(shown.RowCount(), 2);
    EXPECT_EQ(shown.RowsFrom(1, 1).front().begin, 4);
    EXPECT_DOUBLE_EQ(shown.SpotOf(2).width, 20);
    EXPECT_EQ(shown.PositionAt(0, 35), 4);  // right half of the pair: after it
    EXPECT_EQ(shown.PositionAt(0, 25), 2);
    shown.SetSelection(0, 3);
    EXPECT_EQ(shown.SelectedText(), "ab" + pair);
    EXPECT_EQ(shown.WordAt(3), (std::pair<int, int>{0, 7}));  // letters all, ideographs too
}

// The selection stays on its characters while lines leave the top, shrinks to what is left
// of them, is clamped to the text and goes with a clear.
TEST_F(Shown, SelectionStaysOnItsCharacters) {
    Add("first line\nsecond line\nthird");
    shown.SetSelection(6, 17);
    EXPECT_EQ(shown.SelectedText(), "line\nsecond");
    lines.DeleteFirstLine();
    shown.Apply(lines.TakeCommit());
    EXPECT_EQ(shown.SelectedText(), "second");
    EXPECT_EQ(shown.Anchor(), 0);

    shown.SetSelection(-5, 1000);
    EXPECT_EQ(shown.SelectedText(), "second line\nthird");
    lines.Clear();
    shown.Apply(lines.TakeCommit());
    EXPECT_FALSE(shown.HasSelection());
    EXPECT_EQ(shown.Position(), 0);
}

// A double click takes a word, or the character when it is in none, but never a line end.
TEST_F(Shown, WordsAroundAPosition) {
    Add("41 4_2, x.\nend");
    struct Case {
        int pos;
        int from;
        int to;
    } cases[] = {
        {0, 0, 2}, {2, 0, 2},    {3, 3, 6},    {6, 3, 6},    {7, 7, 8},
        {9, 8, 9}, {10, 10, 10}, {11, 11, 14}, {14, 11, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown.WordAt(c.pos), std::make_pair(c.from, c.to)) << c.pos;
    }
}

}  // namespace
