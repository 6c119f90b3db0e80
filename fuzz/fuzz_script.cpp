// A script for the headless runner: scripts come from anyone, so any bytes at all.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "runner/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const pv::run::Script script = pv::run::ReadScript(text);
    const int lines = static_cast<int>(text.count('\n')) + 1;

    // A message quotes at most 80 characters of the input, so it stays short however long
    // the line.
    const auto checkErrors = [lines](const pv::run::Script& s) {
        int previous = 0;
        for (const pv::run::ScriptError& e : s.errors) {
            Check(e.line >= 1 && e.line <= lines && e.line >= previous);
            Check(!e.message.isEmpty() && e.message.size() <= 400);
            previous = e.line;
        }
    };
    checkErrors(script);
    if (!script.errors.empty()) {
        return 0;
    }

    // The steps a link without modem lines refuses: exactly the dtr, rts and break steps;
    // under RTS/CTS flow exactly the rts steps.
    size_t lineSteps = 0;
    size_t rtsSteps = 0;
    for (const pv::run::Step& s : script.steps) {
        lineSteps += s.SetsLine();
        rtsSteps += s.kind == pv::run::Step::Kind::Rts;
    }
    pv::run::Script tcp = script;
    pv::run::CheckLineSteps(tcp, pv::kNetLink, false);
    checkErrors(tcp);
    Check(tcp.errors.size() == lineSteps);
    pv::run::Script flow = script;
    pv::run::CheckLineSteps(flow, pv::kSerialLink, true);
    checkErrors(flow);
    Check(flow.errors.size() == rtsSteps);

    // A script without errors is ready to run: lines in order, every repeat paired with its
    // end, properly nested, and every number in range.
    std::vector<int> open;
    int previous = 0;
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const pv::run::Step& s = script.steps[i];
        using Kind = pv::run::Step::Kind;
        Check(s.line > previous && s.line <= lines);
        previous = s.line;
        // Shown cut at 80 characters, then "..." and at most " (N bytes)".
        Check(!s.source.isEmpty() && s.source.size() <= 2 * 80 + 24);
        Check(s.ms >= 0 && s.count >= 0);
        if (s.kind == Kind::Repeat) {
            open.push_back(static_cast<int>(i));
        } else if (s.kind == Kind::End) {
            Check(!open.empty() && s.jump == open.back());
            Check(script.steps[s.jump].jump == static_cast<int>(i));
            open.pop_back();
        } else if (s.kind == Kind::ExpectRegex) {
            Check(s.regex.isValid());
        } else if (s.kind == Kind::SendHex || s.kind == Kind::ExpectHex) {
            Check(!s.bytes.isEmpty());
            // Any byte only where an expect looks for hex, one mark per byte.
            Check(s.anyByte.isEmpty() ||
                  (s.kind == Kind::ExpectHex && s.anyByte.size() == s.bytes.size()));
        }
    }
    Check(open.empty());
    return 0;
}
