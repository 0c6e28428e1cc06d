#include "build.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "fnv1a.h"
#include "process.h"
#include "signal_watch.h"
#include "tool_support.h"
#include "verdict.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

std::vector<std::string> compiler_words() {
    const char* cxx = std::getenv("CXX");
    std::istringstream in(cxx && *cxx ? cxx : "g++");
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The compiler's first line that says "error", else its last line, without the build folder and with a UTF-8
// locale's quotes as plain ones: what a reader needs of a failed build.
std::string first_error(std::string err, const std::string& folder) {
    for (const std::string& from : {folder, std::string("\xe2\x80\x98"), std::string("\xe2\x80\x99")})
        for (size_t at; !from.empty() && (at = err.find(from)) != std::string::npos;)
            err.replace(at, from.size(), from == folder ? "" : "'");
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find("error") != std::string::npos) return last_line(line);
    return last_line(err);
}

}  // namespace

std::string cache_folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = xdg && *xdg ? fs::path(xdg) : home && *home ? fs::path(home) / ".cache" : fs::path();
    if (base.empty()) return "";
    return (base / "batch-kit" / "strength").string();
}

Built build_source(const std::string& name, const std::string& text, const std::string& cache) {
    Built built;
    std::vector<std::string> words = compiler_words();
    std::vector<std::string> args(words.begin() + 1, words.end());
    for (const char* a : {"-O2", "-std=c++20", "-s", "-Wl,--build-id=none"}) args.push_back(a);
    std::string key;
    for (const std::string& w : words) key += w + "\n";
    key += name + "\n" + text;
    const std::string stem = hex(kit::fnv1a(key)) + "-" + std::to_string(key.size());
    const fs::path folder = fs::path(cache) / stem;
    const fs::path binary = folder / "program";
    const fs::path failed = folder / "failed";
    std::string bytes;
    if (fs::is_regular_file(binary) && !read_input(binary.string(), bytes)) {
        built.ok = true;
        built.binary = binary.string();
        built.digest = kit::fnv1a(bytes);
        return built;
    }
    if (fs::is_regular_file(failed) && !read_input(failed.string(), built.error)) return built;

    // Built in a folder of its own under a temporary name, then renamed: a reader sees no half-written program.
    static std::atomic<int> serial{0};
    const fs::path work = fs::path(cache) / (stem + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::error_code ec;
    fs::create_directories(work, ec);
    const fs::path source = work / name;
    if (std::optional<std::string> error = write_file(source, text)) {
        built.error = *error;
        return built;
    }
    args.push_back("-ffile-prefix-map=" + work.string() + "/=");
    for (const std::string& a : {source.string(), std::string("-o"), (work / "program").string()}) args.push_back(a);
    ProcessOptions options;
    options.args = args;
    options.timeout_seconds = 300;
    const ProcessResult r = run_process(words.front(), "", options);
    SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
    if (r.end == RunEnd::not_started) {
        built.error = "cannot start " + words.front() + ": " + r.start_error;
        fs::remove_all(work, ec);
        return built;
    }
    if (r.end != RunEnd::exited || r.status != 0) {
        built.error = first_error(r.err, work.string() + "/");
        (void)write_file(work / "failed", built.error);
    } else if (!read_input((work / "program").string(), bytes)) {
        built.ok = true;
        built.digest = kit::fnv1a(bytes);
    }
    fs::remove(source, ec);
    fs::create_directories(fs::path(cache), ec);
    fs::rename(work, folder, ec);
    if (ec) fs::remove_all(work, ec);  // another build of the same content got there first
    if (built.ok) built.binary = binary.string();
    return built;
}

}  // namespace kit
