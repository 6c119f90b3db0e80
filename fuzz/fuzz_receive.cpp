// Received bytes, split into polls the way reads happen to return them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QString>

#include "views/receive_display.h"

namespace {

using pv::ReceiveDisplay;
using pv::ReceiveSink;

void Check(bool ok) {
    if (!ok) {
        abort();
    }
}

// A view as its lines: the last entry is the line in progress (possibly empty), as in the
// window's text document, where there is always at least one block.
struct ViewModel {
    std::vector<QString> blocks{QString()};
    int lineEnds = 0;

    // A trailing empty block is not a line.
    int LineCount() const {
        return static_cast<int>(blocks.size()) - (blocks.back().isEmpty() ? 1 : 0);
    }
    void DeleteFirstLine() {
        if (blocks.size() > 1) {
            blocks.erase(blocks.begin());
        } else {
            blocks.front().clear();
        }
    }
};

class ModelSink : public ReceiveSink {
  public:
    void Append(View view, const QString& chars) override {
        Check(!chars.isEmpty());
        for (const QChar c : chars) {
            Check(c != u'\n' && c != u'\r' && c != QChar::LineSeparator &&
                  c != QChar::ParagraphSeparator && c != QChar(0x85));
        }
        views[view].blocks.back() += chars;
    }
    void AppendLineEnd(View view) override {
        views[view].blocks.emplace_back();
        ++views[view].lineEnds;
    }

    ViewModel views[2];
};

// The window's trim after a poll that brought data.
void Trim(ViewModel& view, int& lineCount) {
    if (lineCount <= ReceiveDisplay::kTrimLines) {
        return;
    }
    while (lineCount > ReceiveDisplay::kTrimLines) {
        --lineCount;
        view.DeleteFirstLine();
    }
    lineCount = view.LineCount();
}

// The display rules byte by byte, without the batching the real code does for speed.
std::vector<QString> ExpectedBlocks(const uint8_t* bytes, size_t count, ReceiveSink::View view) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::vector<QString> blocks{QString()};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == 13) {
            blocks.emplace_back();
            continue;
        }
        QString& line = blocks.back();
        if (view == ReceiveSink::Text) {
            line += ReceiveDisplay::TextCharFor(b);
            if (line.size() > ReceiveDisplay::kTextLineLimit) {
                blocks.emplace_back();
            }
        } else {
            line += QLatin1Char(kDigits[b >> 4]);
            line += QLatin1Char(kDigits[b & 0x0F]);
            line += QLatin1Char(' ');
            if (line.size() > ReceiveDisplay::kHexLineLimit) {
                blocks.emplace_back();
            }
        }
    }
    return blocks;
}

void CheckCounters(const ReceiveDisplay& d) {
    Check(d.RecvCharCount >= 0 && d.RecvCharCount <= ReceiveDisplay::kTextLineLimit);
    Check(d.RecvHexCharCount >= 0 && d.RecvHexCharCount <= ReceiveDisplay::kHexLineLimit);
}

}  // namespace

// Input: one byte N, then N bytes giving poll sizes (1..256, used in turn), then the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t splitCount = std::min<size_t>(data[0] % 16, size - 1);
    std::vector<size_t> polls;
    for (size_t i = 0; i < splitCount; ++i) {
        polls.push_back(static_cast<size_t>(data[1 + i]) + 1);
    }
    const uint8_t* stream = data + 1 + splitCount;
    const size_t length = size - 1 - splitCount;

    // The whole stream in one poll, never trimmed: the record every split must agree with.
    ReceiveDisplay whole;
    ModelSink all;
    whole.ShowReceived(stream, length, all);
    CheckCounters(whole);
    Check(whole.RecvLineCount == all.views[ReceiveSink::Text].lineEnds);
    Check(whole.RecvHexLineCount == all.views[ReceiveSink::Hex].lineEnds);
    // The counters measure the line in progress: one unit per text byte, three per hex byte.
    Check(all.views[ReceiveSink::Text].blocks.back().size() == whole.RecvCharCount);
    Check(all.views[ReceiveSink::Hex].blocks.back().size() == whole.RecvHexCharCount);
    Check(all.views[ReceiveSink::Text].blocks == ExpectedBlocks(stream, length, ReceiveSink::Text));
    Check(all.views[ReceiveSink::Hex].blocks == ExpectedBlocks(stream, length, ReceiveSink::Hex));

    ReceiveDisplay split;
    ModelSink shown;
    size_t at = 0;
    for (size_t p = 0; at < length; ++p) {
        const size_t n = polls.empty() ? length : std::min(polls[p % polls.size()], length - at);
        const int textEndsBefore = shown.views[ReceiveSink::Text].lineEnds;
        const int hexEndsBefore = shown.views[ReceiveSink::Hex].lineEnds;
        const int linesBefore = split.RecvLineCount;
        const int hexLinesBefore = split.RecvHexLineCount;

        split.ShowReceived(stream + at, n, shown);
        at += n;

        CheckCounters(split);
        const int textEnds = shown.views[ReceiveSink::Text].lineEnds - textEndsBefore;
        const int hexEnds = shown.views[ReceiveSink::Hex].lineEnds - hexEndsBefore;
        Check(split.RecvLineCount - linesBefore == textEnds);
        Check(split.RecvHexLineCount - hexLinesBefore == hexEnds);

        Trim(shown.views[ReceiveSink::Text], split.RecvLineCount);
        Trim(shown.views[ReceiveSink::Hex], split.RecvHexLineCount);
        // A view holds at most the trim bound plus the line in progress.
        Check(shown.views[ReceiveSink::Text].LineCount() <= ReceiveDisplay::kTrimLines + 1);
        Check(shown.views[ReceiveSink::Hex].LineCount() <= ReceiveDisplay::kTrimLines + 1);
    }

    Check(split.RecvCharCount == whole.RecvCharCount);
    Check(split.RecvHexCharCount == whole.RecvHexCharCount);
    for (int v = 0; v < 2; ++v) {
        const std::vector<QString>& kept = shown.views[v].blocks;
        const std::vector<QString>& full = all.views[v].blocks;
        // What is kept is the newest part of the record, in whole lines, and it reaches back
        // at least to the trim bound (the line in progress counts as one of those lines).
        Check(kept.size() <= full.size());
        Check(kept.size() >= std::min<size_t>(full.size(), ReceiveDisplay::kTrimLines));
        Check(std::equal(kept.begin(), kept.end(), full.end() - kept.size()));
    }
    return 0;
}
