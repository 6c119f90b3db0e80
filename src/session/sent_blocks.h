#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pv {

// What a session sent, on its way from whichever thread wrote it to the thread that shows it:
// each block as it went, and typed keys gathered into one block until the typing pauses.
class SentBlocks {
  public:
    struct Block {
        QByteArray bytes;
        int64_t firstUs = 0;  // when its first byte went, µs since the epoch
    };
    // Typed keys this far apart are blocks of their own.
    static constexpr int64_t kTypingPauseUs = 500'000;

    // Any thread. `typed`: a key typed into the view, gathered with the keys before it.
    void Add(const uint8_t* data, size_t length, int64_t us, bool typed);
    // The blocks that are complete by `nowUs`, in the order they went. Typed keys are complete
    // once the typing has paused, or when a block of another kind went after them.
    // `all`: typed keys too, paused or not.
    std::vector<Block> Take(int64_t nowUs, bool all = false);
    // µs from `nowUs` until the typed keys under way are complete; -1 when none wait.
    int64_t TypingDueUs(int64_t nowUs) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Block> ready_;
    Block typing_;
    int64_t lastKeyUs_ = -1;
};

}  // namespace pv
