#pragma once

// True in a build with AddressSanitizer or ThreadSanitizer (GCC's macros, clang's feature test). The reference
// decoder and the plug-in that starts it read it alike: there the decoder keeps no address-space limit (the
// sanitizer reserves terabytes for its shadow memory), its filter only refuses the calls it would otherwise end
// the process for, and it keeps the host's standard error, so that a sanitizer's report is written whole.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool builtWithSanitizer = true;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool builtWithSanitizer = true;
 #else
constexpr bool builtWithSanitizer = false;
 #endif
#else
constexpr bool builtWithSanitizer = false;
#endif
