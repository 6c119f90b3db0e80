#include <gtest/gtest.h>

#include "views/send_history.h"

namespace {

using pv::SendHistory;

TEST(SendHistory, NewestLastRepeatsFoldedOldestDropped) {
    SendHistory h;
    EXPECT_TRUE(h.Add("a"));
    EXPECT_TRUE(h.Add("b"));
    EXPECT_FALSE(h.Add("b"));  // already the newest: nothing to store
    EXPECT_FALSE(h.Add(""));
    EXPECT_TRUE(h.Add("a"));  // moves to the end, once
    EXPECT_EQ(h.Items(), (QStringList{"b", "a"}));

    for (int i = 0; i < SendHistory::kLimit + 5; ++i) {
        h.Add(QString::number(i));
    }
    ASSERT_EQ(h.Items().size(), SendHistory::kLimit);
    EXPECT_EQ(h.Items().first(), "5");
    EXPECT_EQ(h.Items().last(), QString::number(SendHistory::kLimit + 4));

    // A stored list is read the same way: repeats and empties dropped, the newest kept.
    QStringList stored{"x", "", "y", "x"};
    for (int i = 0; i < 60; ++i) {
        stored.append(QStringLiteral("n%1").arg(i));
    }
    h.SetItems(stored);
    EXPECT_EQ(h.Items().size(), SendHistory::kLimit);
    EXPECT_EQ(h.Items().first(), "n10");
    h.SetItems({"x", "", "y", "x"});
    EXPECT_EQ(h.Items(), (QStringList{"y", "x"}));
}

TEST(SendHistory, UpAndDownWalkTheListAndGiveBackTheDraft) {
    SendHistory h;
    EXPECT_EQ(h.Up("typed"), "typed");  // nothing to go back to
    h.SetItems({"one", "two", "three"});
    EXPECT_EQ(h.Up("typed"), "three");
    EXPECT_EQ(h.Up("three"), "two");
    EXPECT_EQ(h.Up("two"), "one");
    EXPECT_EQ(h.Up("one"), "one");  // stays at the oldest
    EXPECT_EQ(h.Down("one"), "two");
    EXPECT_EQ(h.Down("two"), "three");
    EXPECT_EQ(h.Down("three"), "typed");  // below the newest: what was being typed
    EXPECT_EQ(h.Down("typed"), "typed");

    // A send starts browsing again below the newest.
    h.Up("typed");
    h.Add("two");
    EXPECT_EQ(h.Items(), (QStringList{"one", "three", "two"}));
    EXPECT_EQ(h.Up(""), "two");
}

}  // namespace
