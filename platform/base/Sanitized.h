// Whether this build runs under AddressSanitizer: g++ says __SANITIZE_ADDRESS__, clang
// answers __has_feature. Defines MV_ADDRESS_SANITIZED when it does.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MV_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_ADDRESS_SANITIZED 1
#endif
#endif
