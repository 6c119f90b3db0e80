#include "session/sent_blocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pv::SentBlocks;

std::vector<QByteArray> Bytes(const std::vector<SentBlocks::Block>& blocks) {
    std::vector<QByteArray> out;
    for (const SentBlocks::Block& b : blocks) {
        out.push_back(b.bytes);
    }
    return out;
}

void Add(SentBlocks& s, const char* text, int64_t us, bool typed) {
    s.Add(reinterpret_cast<const uint8_t*>(text), qstrlen(text), us, typed);
}

// Typed keys make one block until the typing pauses for half a second, or a block of another
// kind goes after them; the block's time is its first key's.
TEST(SentBlocks, TypedKeysGatherUntilThePauseOrTheNextBlock) {
    SentBlocks s;
    Add(s, "a", 1'000'000, true);
    Add(s, "b", 1'400'000, true);
    EXPECT_TRUE(s.Take(1'800'000).empty());
    EXPECT_EQ(s.TypingDueUs(1'800'000), 100'000);
    const std::vector<SentBlocks::Block> typed = s.Take(1'900'000);
    ASSERT_EQ(Bytes(typed), (std::vector<QByteArray>{"ab"}));
    EXPECT_EQ(typed[0].firstUs, 1'000'000);
    EXPECT_EQ(s.TypingDueUs(1'900'000), -1);

    Add(s, "c", 2'000'000, true);
    Add(s, "FRAME", 2'100'000, false);
    Add(s, "d", 2'200'000, true);
    EXPECT_EQ(Bytes(s.Take(2'200'000)), (std::vector<QByteArray>{"c", "FRAME"}));
    EXPECT_EQ(Bytes(s.Take(2'200'000, true)), (std::vector<QByteArray>{"d"}));
}

}  // namespace
