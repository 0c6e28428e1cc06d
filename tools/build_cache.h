// Building sources with a compiler, once per content: the one builder of the tools (a solution given as its
// source, strength's mutants, a package's programs). A build is kept in the user's cache folder ($XDG_CACHE_HOME
// or ~/.cache, then batch-kit/) under a hash of the compiler's words and --version, the flags, and each source's
// key name and bytes; beside its binary it records every file the compiler read (its -MD rule: headers beside the
// source, the system's) and the binary's SHA-256, and a lookup uses it only while each file is as recorded and the
// binary is the one built. It is built in a folder of its own and renamed into place, so tools building at once
// never run half a binary. A build the compiler refused for the source's sake is kept too (its messages) when the
// plan asks; one that failed of the compiler's own trouble (killed, timed out, out of memory or disk, an internal
// error) never is. The compiler runs with its memory and time bounded, ends with the tool however the tool ends
// (its whole group), and leaves no work folder behind.
// Cost: one compile per new content (plus the compiler's --version once per process); a cached one costs a stat
// of each file it read and one read of the binary to check it. Safe to call from many threads at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BuildSource {
    std::string path;      // the file the compiler reads, as it names it in its messages
    std::string key_name;  // the name the cache key holds (a work copy's own file name, say); empty: path
};

struct BuildPlan {
    std::vector<std::string> compiler;        // a command's words: user_compiler(), or {"cc"}
    std::vector<std::string> flags;           // before the sources
    std::vector<BuildSource> sources;         // compiled, in this order
    std::vector<BuildSource> headers;         // not on the command line; their bytes are in the key all the same
    std::vector<std::string> after;           // after the sources (-lm)
    std::string stem;                         // a readable start of the cached folder's name
    double timeout_seconds = 120;                 // wall time of the compiler, then its group is killed
    unsigned long memory_bytes = 2048ul << 20;    // the compiler's address space (each of its processes), 0: none
    bool keep_refusals = false;  // a refused build cached as such, not redone (mutants that do not build)
};

struct Built {
    bool ok = false;
    std::string binary;    // its path, when ok
    std::string messages;  // the compiler's messages: its warnings when ok, its errors when not; the first MiB
    size_t messages_dropped = 0;  // bytes of messages after the kept first MiB
    std::string error;     // when not ok: why it could not run, or the compiler's first error line (first_error)
    bool fresh = false;    // built by this call (a cached one's warnings were shown when it was built)
    uint64_t digest = 0;   // of the binary's bytes, when ok
};

// $CXX split at white space (it may be "ccache g++"), or g++.
std::vector<std::string> user_compiler();

// The kit's cache folder, "" when neither XDG_CACHE_HOME nor HOME is set.
std::string kit_cache_folder();

// The line of a compiler's messages a reader needs first: the first that says "error", else the first.
std::string first_error(const std::string& messages);

// Needs a plan with a compiler and at least one source.
Built build_cached(const BuildPlan& plan);
