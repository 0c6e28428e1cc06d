// A solution given as its source: the command's first word a C++ source (.cpp, .cc, .cxx) is built here, once
// per content, flags and compiler, into the user's cache folder; a .py file runs with python3. Every tool that
// runs a solution takes its command through resolve_command.
#pragma once
#include <string>
#include <vector>

enum class BuildKind { plain, sanitized };

// Whether word names a C++ source by its ending.
bool is_cpp_source(const std::string& word);

// The binary of the C++ source at path, built with $CXX (or g++) -O2 -std=c++20, plus, when sanitized,
// -fsanitize=address,undefined -fno-sanitize-recover=all -g and no leak check at exit. Kept under $XDG_CACHE_HOME (or ~/.cache)/batch-kit/
// by a hash of the source's bytes, the flags and the compiler's identity, and found again only while every file
// the compiler read is unchanged (build_cache.h). A fresh build's warnings go to standard error; a source that does
// not build stops the tool (exit 2) with the compiler's first error line, a signal while building with 128 + N.
std::string built_source(const char* tool, const std::string& path, BuildKind kind);

// command as it runs: a C++ source first word replaced by its plain build, a .py file put after python3;
// anything else as it is.
std::vector<std::string> resolve_command(const char* tool, const std::vector<std::string>& command);
