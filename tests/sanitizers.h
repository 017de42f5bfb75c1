// VELVARIN_ASAN is defined when the tests, and so the programs they run, are
// built with AddressSanitizer, which holds freed memory back: memory is
// measured without it.
#ifndef VELVARIN_TESTS_SANITIZERS_H_
#define VELVARIN_TESTS_SANITIZERS_H_

#if defined(__SANITIZE_ADDRESS__)
#define VELVARIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELVARIN_ASAN 1
#endif
#endif

#endif  // VELVARIN_TESTS_SANITIZERS_H_
