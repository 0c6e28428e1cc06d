#include "source_build.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fnv1a.h"
#include "process.h"
#include "tool_support.h"

namespace fs = std::filesystem;

namespace {

bool ends_with(const std::string& word, const std::string& end) {
    return word.size() > end.size() && word.compare(word.size() - end.size(), end.size(), end) == 0;
}

// $CXX split at spaces (it may be "ccache g++"), or g++.
std::vector<std::string> compiler() {
    const char* cxx = std::getenv("CXX");
    std::vector<std::string> words;
    std::string word;
    for (const char* c = cxx ? cxx : ""; *c; ++c) {
        if (*c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) words.push_back("g++");
    return words;
}

kit::ProcessResult run(const std::vector<std::string>& command) {
    kit::ProcessOptions options;
    options.args.assign(command.begin() + 1, command.end());
    options.timeout_seconds = 600;
    return kit::run_process(command.front(), "", options);
}

fs::path cache_folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home && *home ? home : "/tmp") / ".cache";
    return base / "batch-kit";
}

// The line a reader needs first: the first that says "error", else the first at all.
std::string first_error(const std::string& err) {
    std::string first;
    size_t at = 0;
    while (at < err.size()) {
        size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(at, end - at);
        if (line.find("error") != std::string::npos) return line;
        if (first.empty() && line.find_first_not_of(" \t") != std::string::npos) first = line;
        at = end + 1;
    }
    return first;
}

}  // namespace

bool is_cpp_source(const std::string& word) {
    return ends_with(word, ".cpp") || ends_with(word, ".cc") || ends_with(word, ".cxx");
}

std::string built_source(const char* tool, const std::string& path, BuildKind kind) {
    std::string source;
    if (std::optional<std::string> why = read_input(path, source)) stop(tool, ExitStatus::usage, *why);
    std::vector<std::string> flags = {"-O2", "-std=c++20"};
    if (kind == BuildKind::sanitized)
        for (const char* f : {"-fsanitize=address,undefined", "-fno-sanitize-recover=all", "-g"}) flags.push_back(f);
    const std::vector<std::string> cxx = compiler();
    std::vector<std::string> ask = cxx;
    ask.push_back("--version");
    const kit::ProcessResult version = run(ask);
    if (version.end != kit::RunEnd::exited || version.status != 0)
        stop(tool, ExitStatus::usage, "cannot build " + path + ": cannot run " + cxx.front() +
                                          (version.start_error.empty() ? "" : ": " + version.start_error));
    // What the binary depends on, each part ended by a NUL so no two keys run together.
    std::string key = source + '\0' + version.out + '\0';
    for (const std::string& w : cxx) key += w + '\0';
    for (const std::string& f : flags) key += f + '\0';
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(kit::fnv1a(key)));
    const fs::path folder = cache_folder();
    const fs::path binary = folder / (fs::path(path).stem().string() + "-" + hash + (kind == BuildKind::sanitized ? "-san" : ""));
    std::error_code ec;
    if (fs::is_regular_file(binary, ec) && access(binary.c_str(), X_OK) == 0) return binary.string();
    fs::create_directories(folder, ec);
    if (ec) stop(tool, ExitStatus::usage, "cannot build " + path + ": cannot make " + folder.string() + ": " + ec.message());
    // Built beside its final name and renamed: a tool building the same source at once sees either none or all.
    std::string temp = (folder / ("." + binary.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) stop(tool, ExitStatus::usage, "cannot build " + path + ": cannot write in " + folder.string());
    close(fd);
    std::vector<std::string> build = cxx;
    build.insert(build.end(), flags.begin(), flags.end());
    for (const std::string& w : {std::string("-o"), temp, path}) build.push_back(w);
    const kit::ProcessResult r = run(build);
    const bool built = r.end == kit::RunEnd::exited && r.status == 0;
    if (!built) {
        unlink(temp.c_str());
        const std::string line = r.end == kit::RunEnd::not_started ? "cannot run " + cxx.front() + ": " + r.start_error
                                                                    : first_error(r.err);
        stop(tool, ExitStatus::usage, "cannot build " + path + ": " + line);
    }
    // Warnings once: the sanitized build of the same source would only repeat them.
    if (!r.err.empty() && kind == BuildKind::plain) std::fputs(r.err.c_str(), stderr);
    if (std::rename(temp.c_str(), binary.c_str()) != 0) {
        unlink(temp.c_str());
        stop(tool, ExitStatus::usage, "cannot build " + path + ": cannot write " + binary.string());
    }
    return binary.string();
}

std::vector<std::string> resolve_command(const char* tool, const std::vector<std::string>& command) {
    if (command.empty()) return command;
    std::vector<std::string> out = command;
    if (is_cpp_source(command.front())) {
        out.front() = built_source(tool, command.front(), BuildKind::plain);
    } else if (ends_with(command.front(), ".py")) {
        out.insert(out.begin(), "python3");
    }
    return out;
}
