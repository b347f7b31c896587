// Whether a process's resident size tells how much memory the program keeps.
#pragma once

namespace qozvar::e2e {

#ifdef QOZVAR_E2E_SANITIZED
// The sanitizers' allocator holds freed memory in quarantine, so the resident size says nothing
// there; LeakSanitizer's report at the end fails the Quit instead.
inline constexpr bool kResidentSizeTells = false;
#else
inline constexpr bool kResidentSizeTells = true;
#endif

}  // namespace qozvar::e2e
