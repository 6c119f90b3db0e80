#pragma once

namespace pvtest {

// AddressSanitizer keeps freed memory in quarantine, so the resident size then says nothing
// about what the code under test holds on to.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRssMeaningful = false;
#else
constexpr bool kRssMeaningful = true;
#endif

}  // namespace pvtest
