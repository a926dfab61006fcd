#pragma once
// SERVICE_UNDER_ASAN: 1 when the tests and the service they start are built
// with AddressSanitizer. GCC says so by a macro, clang by a feature.

#if defined(__SANITIZE_ADDRESS__)
#define SERVICE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SERVICE_UNDER_ASAN 1
#endif
#endif
#ifndef SERVICE_UNDER_ASAN
#define SERVICE_UNDER_ASAN 0
#endif
