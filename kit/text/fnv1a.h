// 64-bit FNV-1a of bytes: a stable hash, the same with every compiler and standard library, for names that must
// not change between runs (a failure folder's) and sets of texts already seen. Linear in the bytes.
#pragma once
#include <cstdint>
#include <string_view>

namespace kit {

constexpr uint64_t fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ULL;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace kit
