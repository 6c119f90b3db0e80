/*
 * Tests ViewLines, a line store that records its edits as commits a view can replay. Shown is a
 * minimal view that applies each commit to a list of lines, so its joined text can be compared
 * with ViewLines::Text. The tests cover how lines are counted and deleted, a seeded random mix of
 * edits and commits, and a steady stream whose commit only trims the top and appends.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <random>

#include "views/view_lines.h"

namespace {

// A stand-in for what a view shows: lines, changed only through commits.
struct Shown {
    // Starts with one empty line, so appending always has a last line to extend.
    QStringList blocks{QString()};

    // Removal is applied before the append, matching a commit that trims the top and adds at the
    // end.
    void Apply(const pv::ViewLines::Commit& c) {
        if (c.removeAll) {
            blocks = {QString()};
        } else {
            for (int i = 0; i < c.removeFirstLines; ++i) {
                blocks.removeFirst();
            }
        }
        // The first piece continues the open last line, and each '\n' opens a new one. "new\n"
        // splits into "new" and "", leaving an empty last line.
        QStringList added = c.append.split(QChar('\n'));
        blocks.last() += added.first();
        for (int i = 1; i < added.size(); ++i) {
            blocks << added[i];
        }
    }
    QString Text() const { return blocks.join(QChar('\n')); }
};

TEST(ViewLines, CountsLinesAsStored) {
    pv::ViewLines v;
    EXPECT_EQ(v.LineCount(), 0);
    v.Append("AB");
    EXPECT_EQ(v.LineCount(), 1);
    v.AppendLineEnd();
    // "AB\n" holds one line; the empty line after the end counts only once text or another end
    // follows.
    EXPECT_EQ(v.LineCount(), 1);  // the empty line after the end is not counted
    v.AppendLineEnd();
    EXPECT_EQ(v.LineCount(), 2);
    // Deleting from "AB\n\n" removes "AB\n", leaving "\n".
    v.DeleteFirstLine();
    EXPECT_EQ(v.Text(), "\n");
    v.DeleteFirstLine();
    EXPECT_EQ(v.Text(), "");
    v.Append("x");
    v.DeleteFirstLine();  // the only line, without an end
    EXPECT_EQ(v.Text(), "");
    EXPECT_EQ(v.LineCount(), 0);
}

// Whatever the order of changes and commits, the view ends up with the lines' text.
TEST(ViewLines, CommitsBringTheViewToTheLines) {
    // Fixed seed, so a failing round and step can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        pv::ViewLines v;
        Shown doc;
        for (int step = 0; step < 200; ++step) {
            // Appends and line ends are each 2 in 7, deletes and commits 1 in 7. Clear happens
            // only 1 in 70, so lines build up between clears.
            switch (rng() % 7) {
                case 0:
                case 1:
                    v.Append(QString(1 + static_cast<int>(rng() % 5), QChar('a' + step % 26)));
                    break;
                case 2:
                case 3:
                    v.AppendLineEnd();
                    break;
                case 4:
                    v.DeleteFirstLine();
                    break;
                case 5:
                    if (rng() % 10 == 0) {
                        v.Clear();
                    }
                    break;
                case 6:
                    doc.Apply(v.TakeCommit());
                    ASSERT_EQ(doc.Text(), v.Text()) << "round " << round << " step " << step;
                    // Taking a commit must leave nothing pending, or the next commit would repeat
                    // edits.
                    ASSERT_FALSE(v.Pending());
                    break;
            }
        }
        // Catches edits made after the round's last commit.
        doc.Apply(v.TakeCommit());
        ASSERT_EQ(doc.Text(), v.Text()) << "round " << round;
    }
}

// With many lines present, one new line plus one deleted top line must commit as a one-line trim
// and an append, not a full reset.
TEST(ViewLines, SteadyStreamOnlyTrimsTheTopAndAddsAtTheEnd) {
    pv::ViewLines v;
    Shown doc;
    for (int i = 0; i < 120; ++i) {
        v.Append(QString("line %1").arg(i));
        v.AppendLineEnd();
    }
    doc.Apply(v.TakeCommit());
    v.Append("new");
    v.AppendLineEnd();
    v.DeleteFirstLine();
    pv::ViewLines::Commit c = v.TakeCommit();
    EXPECT_FALSE(c.removeAll);
    EXPECT_EQ(c.removeFirstLines, 1);
    EXPECT_EQ(c.append, "new\n");
    doc.Apply(c);
    EXPECT_EQ(doc.Text(), v.Text());
}

}  // namespace
