#pragma once

namespace pvtest {

// AddressSanitizer keeps freed memory in quarantine, so the resident size then says nothing
// about what the code under test holds on to.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRssMeaningful = false;
#else
constexpr bool kRssMeaningful = true;
#endif

// The process's resident size in KiB, from /proc/self/status; -1 when it cannot be read.
long RssKiB();

}  // namespace pvtest
