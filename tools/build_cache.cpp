/*
 * Turns a build plan into the path of a compiled program and runs the compiler only when the
 * content is new. build_cached joins the compiler's identity, the command words and the files'
 * bytes into one key, whose hash names a cache folder holding either "program" or "failed". A hit
 * is answered from that folder; a miss compiles in a work folder beside it, which a rename then
 * puts in place. Threads share the table of known compilers, under a mutex, and the counter that
 * names work folders; processes share only the cache folder.
 */
#include "build_cache.h"

#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "fnv1a.h"
#include "process.h"
#include "signal_watch.h"
#include "tool_support.h"

namespace fs = std::filesystem;

namespace {

// The first word is the program and the rest its arguments, so command must hold at least one
// word.
kit::ProcessResult run(const std::vector<std::string>& command, double timeout) {
    kit::ProcessOptions options;
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = timeout;
    kit::ProcessResult r = kit::run_process(command.front(), "", options);
    SignalWatch::hold_if_stopping(r.end == kit::RunEnd::stopped);
    return r;
}

// What the compiler says of itself, asked once per process for each compiler: a new compiler under the same name
// makes new binaries. Empty with ok false when it cannot run.
bool compiler_identity(const std::vector<std::string>& compiler, std::string& identity, std::string& error) {
    static std::mutex lock;
    static std::map<std::vector<std::string>, std::pair<bool, std::string>> known;
    // Held while the compiler runs too, so threads asking at the same time wait for one answer
    // instead of each starting the compiler.
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(compiler);
    if (it == known.end()) {
        std::vector<std::string> ask = compiler;
        ask.push_back("--version");
        const kit::ProcessResult r = run(ask, 60);
        const bool ok = r.end == kit::RunEnd::exited && r.status == 0;
        // The string is the version text or the error message, as the flag says. Failures are
        // remembered as well: a compiler that could not run is not tried again in this process.
        it = known.emplace(compiler, std::pair{ok, ok ? r.out : "cannot run " + compiler.front() +
                                                                  (r.start_error.empty() ? "" : ": " + r.start_error)})
                 .first;
    }
    (it->second.first ? identity : error) = it->second.second;
    return it->second.first;
}

// Sixteen digits and the ending NUL fill the 17 bytes; zero padding keeps the width fixed, so 255
// gives 00000000000000ff.
std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// read_input gives a value when it fails. built is then left untouched, so a caller can go on as
// if the binary were not there.
bool digest_of(const fs::path& binary, Built& built) {
    std::string bytes;
    if (read_input(binary.string(), bytes)) return false;
    built.ok = true;
    built.binary = binary.string();
    built.digest = kit::fnv1a(bytes);
    return true;
}

}  // namespace

std::vector<std::string> user_compiler() {
    const char* cxx = std::getenv("CXX");
    // An unset, empty or blank CXX gives no words and falls back to g++, so the result always has
    // the first word that run() needs.
    std::istringstream in(cxx && *cxx ? cxx : "");
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) words.push_back("g++");
    return words;
}

std::string kit_cache_folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = xdg && *xdg ? fs::path(xdg) : home && *home ? fs::path(home) / ".cache" : fs::path();
    return base.empty() ? "" : (base / "batch-kit").string();
}

std::string first_error(const std::string& messages) {
    std::string first;
    std::istringstream in(messages);
    for (std::string line; std::getline(in, line);) {
        // Returns at the first match, even after other lines: "a.cpp: In function 'f':" followed
        // by "a.cpp:3:5: error: x" gives the second. Without a match the first line that is not
        // blank is used.
        if (line.find("error") != std::string::npos) return line;
        if (first.empty() && line.find_first_not_of(" \t") != std::string::npos) first = line;
    }
    return first;
}

Built build_cached(const BuildPlan& plan) {
    assert(!plan.compiler.empty() && !plan.sources.empty());
    Built built;
    std::string identity;
    if (!compiler_identity(plan.compiler, identity, built.error)) return built;
    const std::string cache = kit_cache_folder();
    if (cache.empty()) {
        built.error = "no cache folder for builds: set XDG_CACHE_HOME or HOME";
        return built;
    }
    // What the binary depends on, each part ended by a NUL so that no two keys run together.
    std::string key = identity + '\0';
    for (const std::string& w : plan.compiler) key += w + '\0';
    for (const std::string& f : plan.flags) key += f + '\0';
    for (const std::string& f : plan.after) key += f + '\0';
    // The extra NUL opens each list, so moving a file from sources to headers changes the key.
    for (const std::vector<BuildSource>* list : {&plan.sources, &plan.headers}) {
        key += '\0';
        for (const BuildSource& s : *list) {
            std::string bytes;
            if (std::optional<std::string> why = read_input(s.path, bytes)) {
                built.error = *why;
                return built;
            }
            // File bytes may hold NULs themselves, so their count goes first: a.cpp with the 3
            // bytes "x;" and a newline adds 5+1+1+1+3 = 11 bytes. With a key_name, equal files at
            // different paths share one cached build.
            key += (s.key_name.empty() ? s.path : s.key_name) + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
        }
    }
    const fs::path folder = fs::path(cache) / (plan.stem + "-" + hex(kit::fnv1a(key)) + "-" + std::to_string(key.size()));
    const fs::path binary = folder / "program";
    const fs::path failed = folder / "failed";
    std::error_code ec;
    // A program that is missing, not executable or unreadable counts as a miss and falls through
    // to a new build.
    if (fs::is_regular_file(binary, ec) && access(binary.c_str(), X_OK) == 0 && digest_of(binary, built)) return built;
    if (fs::is_regular_file(failed, ec) && !read_input(failed.string(), built.messages)) {
        built.error = first_error(built.messages);
        return built;
    }

    // Built in a folder of its own, renamed into place whole: a reader sees no half-written program.
    static std::atomic<unsigned> serial{0};
    // The process id separates processes and the serial separates threads. The work folder is a
    // sibling of the final one, so the rename stays within one directory.
    const fs::path work = folder.string() + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    fs::create_directories(work, ec);
    if (ec) {
        built.error = "cannot make " + work.string() + ": " + ec.message();
        return built;
    }
    std::vector<std::string> command = plan.compiler;
    command.insert(command.end(), plan.flags.begin(), plan.flags.end());
    for (const BuildSource& s : plan.sources) command.push_back(s.path);
    // These follow the sources because a linker takes libraries in order: -lm has to come after
    // the code that uses it.
    command.insert(command.end(), plan.after.begin(), plan.after.end());
    for (const std::string& w : {std::string("-o"), (work / "program").string()}) command.push_back(w);
    const kit::ProcessResult r = run(command, plan.timeout_seconds);
    built.messages = r.err;
    built.fresh = true;
    if (r.end == kit::RunEnd::not_started) {
        built.error = "cannot run " + plan.compiler.front() + ": " + r.start_error;
    } else if (r.end != kit::RunEnd::exited) {
        // Killed or timed out: nothing to keep, the next call builds again.
        built.error = plan.compiler.front() + " did not finish";
    } else if (r.status != 0) {
        built.error = first_error(r.err);
        if (plan.keep_refusals && !write_file(work / "failed", r.err)) {
            // The rename moves the work folder itself, so after success nothing is left to remove.
            // If it fails, control goes on to the cleanup at the end.
            fs::rename(work, folder, ec);
            if (!ec) return built;
        }
    } else if (fs::rename(work, folder, ec); !ec || fs::is_regular_file(binary)) {
        // Renamed, or another build of the same content got there first: the same binary either way.
        fs::remove_all(work, ec);
        // Read at the final path, since a successful rename has taken the program out of the work
        // folder.
        if (!digest_of(binary, built)) built.error = "cannot read " + binary.string();
        return built;
    }
    // Work folder names are not reused within a process, so a folder left here would never be
    // picked up by a later call.
    fs::remove_all(work, ec);
    return built;
}
