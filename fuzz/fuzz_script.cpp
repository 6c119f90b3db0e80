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

    int previous = 0;
    for (const pv::run::ScriptError& e : script.errors) {
        Check(e.line >= 1 && e.line <= lines && e.line >= previous);
        Check(!e.message.isEmpty());
        previous = e.line;
    }
    if (!script.errors.empty()) {
        return 0;
    }

    // A script without errors is ready to run: lines in order, every repeat paired with its
    // end, properly nested, and every number in range.
    std::vector<int> open;
    previous = 0;
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const pv::run::Step& s = script.steps[i];
        using Kind = pv::run::Step::Kind;
        Check(s.line > previous && s.line <= lines);
        previous = s.line;
        Check(!s.source.isEmpty());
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
        }
    }
    Check(open.empty());
    return 0;
}
