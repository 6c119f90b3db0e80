/*
 * Holds sent bytes under one mutex between the thread that writes them and the thread that shows
 * them. Add queues each block, or grows one pending block of typed keys. Take returns the finished
 * blocks in send order, and TypingDueUs tells how long the pending typed block has left.
 */
#include "sent_blocks.h"

#include <algorithm>
#include <utility>

namespace pv {

void SentBlocks::Add(const uint8_t* data, size_t length, int64_t us, bool typed) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    std::lock_guard<std::mutex> lock(mutex_);
    if (typed) {
        if (typing_.bytes.isEmpty()) {
            typing_.firstUs = us;
        }
        typing_.bytes += bytes;
        lastKeyUs_ = us;
        return;
    }
    if (!typing_.bytes.isEmpty()) {
        // A block of another kind finishes the typed keys first, so ready_ keeps the order in
        // which the bytes went.
        ready_.push_back(std::exchange(typing_, Block{}));
    }
    ready_.push_back(Block{bytes, us});
}

std::vector<SentBlocks::Block> SentBlocks::Take(int64_t nowUs, bool all) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!typing_.bytes.isEmpty() && (all || nowUs - lastKeyUs_ >= kTypingPauseUs)) {
        ready_.push_back(std::exchange(typing_, Block{}));
    }
    return std::exchange(ready_, {});
}

int64_t SentBlocks::TypingDueUs(int64_t nowUs) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (typing_.bytes.isEmpty()) {
        return -1;
    }
    return std::max<int64_t>(0, lastKeyUs_ + kTypingPauseUs - nowUs);
}

void SentBlocks::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    ready_.clear();
    typing_ = Block{};
    lastKeyUs_ = -1;
}

}  // namespace pv
