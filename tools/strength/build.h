// Building a source with the user's compiler, once per content: the binaries are kept in the user's cache folder
// under a hash of the compiler, its flags and the source, and built without a build id, so that the same code
// gives the same bytes.
#pragma once
#include <cstdint>
#include <string>

namespace kit {

struct Built {
    bool ok = false;
    std::string binary;  // its path, when ok
    std::string error;   // the compiler's last line, or why it could not run
    uint64_t digest = 0;  // of the binary's bytes, when ok
};

// The cache folder of the kit's builds: $XDG_CACHE_HOME or ~/.cache, then batch-kit/strength; "" if none.
std::string cache_folder();

// name: the file name the compiler sees (its messages and __FILE__ show it).
Built build_source(const std::string& name, const std::string& text, const std::string& cache);

}  // namespace kit
