// A fixed stream through the receive model and both receive views, for instruction counts:
// the same work on every run, whatever the machine is doing, with no poll, timer or display.
//
//   valgrind --tool=callgrind --instr-atstart=no
//       build-bench/portvane_fixed_stream text|binary POLLS_PER_CATCH_UP [blend|packets]
//
// Polls of 184 bytes (2 ms at 921,600 baud); every POLLS_PER_CATCH_UP polls both views catch
// up and are drawn into an image of the window's size. Counted: 2,200 polls (about 400 KB),
// after 600 polls each drawn at once, which bring every glyph and tile in. `blend` draws every
// glyph through the painter instead of copying tiles. `packets` puts the views in packet mode:
// a packet ends after 0D 0A or when the line is quiet for 10 ms, on a clock that moves 2 ms a
// poll, so the steady stream is cut where its text lines end (the binary one at the packets'
// bound), each packet a line with its length.

#include <QApplication>
#include <QImage>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "feed.h"
#include "shell/recv_view.h"
#include "views/receive_model.h"

namespace {

constexpr int kWarmPaints = 600;
constexpr int kCountedPolls = 2200;  // 404,800 bytes

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s text|binary POLLS_PER_CATCH_UP [blend|packets]\n", argv[0]);
        return 2;
    }
    const bool binary = std::strcmp(argv[1], "binary") == 0;
    const int every = std::max(1, std::atoi(argv[2]));
    const bool blend = argc > 3 && std::strcmp(argv[3], "blend") == 0;
    const bool packets = argc > 3 && std::strcmp(argv[3], "packets") == 0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    pv::ReceiveModel model;
    int64_t nowUs = 1'800'000'000'000'000;
    if (packets) {
        model.SetMicroClock([&nowUs] { return nowUs; });
        pv::PacketRules rules;
        rules.gapMs = 10;
        rules.end = QByteArray("\r\n");
        model.SetPackets(rules);
    }
    pv::RecvView text;
    pv::RecvView hex;
    text.resize(764, 203);  // as in the window
    hex.resize(764, 183);
    pv::RecvView* views[2] = {&text, &hex};
    QImage images[2];
    for (int v = 0; v < 2; ++v) {
        views[v]->SetCopiesGlyphs(!blend);
        views[v]->WarmUp();
        views[v]->Show(&model.Lines(v == 0 ? pv::ReceiveModel::Text : pv::ReceiveModel::Hex));
        views[v]->show();
        images[v] = QImage(views[v]->viewport()->size(), QImage::Format_RGB32);
    }

    const std::vector<uint8_t> block = binary ? pvbench::BinaryBlock() : pvbench::TextBlock();
    size_t at = 0;
    const auto poll = [&] {
        constexpr size_t kPoll = 184;
        uint8_t piece[kPoll];
        for (size_t i = 0; i < kPoll; ++i) {
            piece[i] = block[(at + i) % block.size()];
        }
        model.ShowReceived(piece, kPoll);
        model.Trim();
        at += kPoll;
        nowUs += 2000;
    };
    const auto catchUp = [&] {
        for (int v = 0; v < 2; ++v) {
            views[v]->Flush();
            views[v]->viewport()->render(&images[v]);
        }
    };
    // A paint builds the glyph tiles of at least one character: enough paints for all of them.
    for (int i = 0; i < kWarmPaints; ++i) {
        poll();
        catchUp();
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 1; i <= kCountedPolls; ++i) {
        poll();
        if (i % every == 0) {
            catchUp();
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%d %d\n", text.LineCount(), hex.LineCount());
    return 0;
}
