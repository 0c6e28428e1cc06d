// What a kept build records of the files its compiler read, so that a lookup can tell they are unchanged: each
// file's SHA-256 beside its size, times and inode, read back from the make rule the compiler writes (-MD). Part
// of the builder (build_cache.h).
#pragma once
#include <time.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A file the build read, as it was when the build was recorded: a lookup that finds it with the same size, times
// and inode trusts the digest without reading it (no process can set a change time back), else reads it again.
struct Dependency {
    std::string path;
    long long size = -1, mtime = 0, ctime = 0;
    unsigned long long ino = 0, dev = 0;
    std::string sha;  // "-": never matches (the file changed while it was built, or could not be read)
};

// A build's record: "program SHA" (the binary's digest) or "refused" (its messages kept beside it), then its files.
struct Manifest {
    bool refused = false;
    std::string program_sha;
    std::vector<Dependency> files;
};

// The SHA-256 of bytes in lowercase hex. Linear in the bytes.
std::string sha256_hex(std::string_view bytes);

// Now on the clock that file times are taken from, in nanoseconds.
long long now_ns();

// Whether the file is as recorded: a stat, and a read only when the stat differs.
bool dependency_holds(const Dependency& d);

// The record of one file after a build that started at start_ns; its digest "-" when it may have changed since the
// compiler read it (a change time too close to the start). before: its digest read before the build (a plan's own
// file, which is then trusted by that digest alone), or empty.
Dependency record(const std::string& path, long long start_ns, const std::string& before);

// A record as text, and back: false for a file that is not one.
std::string manifest_text(const Manifest& m);
bool read_manifest(const std::filesystem::path& path, Manifest& m);

// The files a make rule from the compiler's -MD names after its target, absolute (relative paths taken from the
// working folder, the compiler's). Spaces, tabs and # come escaped with a backslash, $ doubled.
std::vector<std::string> rule_prerequisites(const std::string& rule);
