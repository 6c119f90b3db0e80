#pragma once

#include <cstdlib>

// A broken promise of the code under test: abort, so the fuzzer keeps the input.
inline void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}
