#include "source_build.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "build_cache.h"
#include "process.h"
#include "signal_watch.h"
#include "tool_support.h"

namespace fs = std::filesystem;

namespace {

// The size must be strictly greater, so a bare ".cpp" is no match, and the subtraction cannot wrap
// on a shorter word.
bool ends_with(const std::string& word, const std::string& end) {
    return word.size() > end.size() && word.compare(word.size() - end.size(), end.size(), end) == 0;
}

// Linked into every sanitized build: a block never freed is no fault of a program that exits, and the leak
// checker would end a right run with a failure. In the binary, not the environment, so every run of it (a
// replay by hand too) judges alike.
const char SANITIZED_DEFAULTS[] =
    "extern \"C\" const char* __asan_default_options() { return \"detect_leaks=0\"; }\n";

// The defaults' source in the cache folder, written once under a name of its content (so a cache key that holds
// each file the compiler read stays the same); empty when it cannot be written.
std::string sanitized_defaults_source() {
    const std::string cache = kit_cache_folder();
    if (cache.empty()) return "";
    const fs::path path = fs::path(cache) / "sanitized-defaults-1.cpp";
    std::string held;
    if (!read_input(path.string(), held) && held == SANITIZED_DEFAULTS) return path.string();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (write_file(path, SANITIZED_DEFAULTS)) return "";
    return path.string();
}

}  // namespace

bool is_cpp_source(const std::string& word) {
    return ends_with(word, ".cpp") || ends_with(word, ".cc") || ends_with(word, ".cxx");
}

std::string built_source(const char* tool, const std::string& path, BuildKind kind) {
    BuildPlan plan;
    plan.compiler = user_compiler();
    plan.flags = {"-O2", "-std=c++20"};
    if (kind == BuildKind::sanitized)
        for (const char* f : {"-fsanitize=address,undefined", "-fno-sanitize-recover=all", "-g"}) plan.flags.push_back(f);
    plan.sources = {{path, ""}};
    if (kind == BuildKind::sanitized) {
        const std::string defaults = sanitized_defaults_source();
        if (defaults.empty()) stop(tool, ExitStatus::usage, "cannot write the sanitized build's defaults in " + kit_cache_folder());
        plan.sources.push_back({defaults, "sanitized-defaults.cpp"});
    }
    plan.stem = fs::path(path).stem().string() + (kind == BuildKind::sanitized ? "-san" : "");
    const Built built = build_cached(plan);
    if (!built.ok && SignalWatch::stopping())
        stop(tool, ended_by_signal(SignalWatch::signal()),
             "stopped by " + kit::signal_name(SignalWatch::signal()) + " while building " + path);
    if (!built.ok) stop(tool, ExitStatus::usage, "cannot build " + path + ": " + built.error);
    // Warnings once: the sanitized build of the same source would only repeat them.
    if (built.fresh && !built.messages.empty() && kind == BuildKind::plain) std::fputs(built.messages.c_str(), stderr);
    return built.binary;
}

std::vector<std::string> resolve_command(const char* tool, const std::vector<std::string>& command) {
    if (command.empty()) return command;
    std::vector<std::string> out = command;
    if (is_cpp_source(command.front())) {
        out.front() = built_source(tool, command.front(), BuildKind::plain);
    } else if (ends_with(command.front(), ".py")) {
        // Later arguments keep their order: {"sol.py", "x"} becomes {"python3", "sol.py", "x"}.
        out.insert(out.begin(), "python3");
    }
    return out;
}
