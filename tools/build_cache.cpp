#include "build_cache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "build_record.h"
#include "fnv1a.h"
#include "process.h"
#include "signal_watch.h"
#include "tool_support.h"

namespace fs = std::filesystem;

namespace {

// In the key: entries of an earlier layout are never read as this one's.
constexpr const char* layout = "batch-kit build 2";
// A readable start of a folder's name, short enough that the name stays far from NAME_MAX.
constexpr size_t stem_bytes = 64;
// The compiler's messages kept, from their start (the first error is the one a reader needs).
constexpr size_t build_messages_kept = 1 << 20;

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

// Messages that tell of the compiler's own trouble, not of the source: such a build is never kept as refused.
bool compiler_in_trouble(const std::string& messages) {
    for (const char* sign : {"internal compiler error", "terminated program", "No space left on device",
                             "Disk quota exceeded", "out of memory", "Cannot allocate memory", "memory exhausted",
                             "cannot execute", "Input/output error", "Too many open files", "error writing to",
                             "Read-only file system", "Permission denied", "No such file or directory",
                             "frontend command failed", "PLEASE submit a bug report", "due to signal",
                             "Resource temporarily unavailable"})
        if (messages.find(sign) != std::string::npos) return true;
    return false;
}

// The compiler's messages: the first bytes kept, the rest counted.
struct HeadSink : kit::OutputSink {
    std::string head;
    size_t dropped = 0;
    void take(const char* data, size_t size) override {
        const size_t room = build_messages_kept - std::min(build_messages_kept, head.size());
        head.append(data, std::min(size, room));
        dropped += size - std::min(size, room);
    }
};

// The one reader of every build's standard input: a pipe whose writing end only this process holds, so that the
// guard beside each compiler sees its end of file when this process dies, however it dies.
std::string guard_pipe() {
    static const std::string path = [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return std::string();
        return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fds[0]);
    }();
    return path;
}

// The compiler under sh: its messages (both streams) on standard output, its end (an exit status, or the signal
// that killed it) as the run's. Beside it a guard, reading the guard pipe, that should this process die mid-build
// ends the compiler's whole group (cc1plus, as, ld: the death signal reaches the first process alone) and removes
// the work folder. $1 the work folder, $2 1 for a guard, then the command.
const char* const wrapper =
    "w=$1; g=$2; shift 2\n"
    "if [ \"$g\" = 1 ]; then\n"
    "  exec 3<&0\n"
    "  (trap '' TERM; read -r _ <&3; kill -TERM 0; rm -rf -- \"$w\"; kill -KILL 0) </dev/null >/dev/null 2>&1 &\n"
    "  g=$!\n"
    "  exec 3<&-\n"
    "fi\n"
    "\"$@\" </dev/null 2>&1\n"
    "s=$?\n"
    "if [ \"$g\" != 0 ]; then kill -KILL $g; wait $g; fi\n"
    "if [ $s -gt 128 ]; then kill -$((s - 128)) $$; fi\n"
    "exit $s\n";

// The work folders of builds under way, removed when a signal stops the tool (before its farewell ends it).
std::mutex work_lock;
std::set<std::string> works;
bool closing = false;

void remove_works() {
    std::lock_guard<std::mutex> guard(work_lock);
    closing = true;
    std::error_code ec;
    for (const std::string& w : works) fs::remove_all(w, ec);
    works.clear();
}

bool open_work(const fs::path& work, std::string& error) {
    static std::once_flag hook;
    std::call_once(hook, [] { SignalWatch::on_stop(remove_works); });
    std::lock_guard<std::mutex> guard(work_lock);
    if (closing) {
        error = "stopped";
        return false;
    }
    // Again when another build removed the folder as it emptied it, between our making the folder and the work's.
    std::error_code ec;
    for (int tries = 0; tries < 3 && (tries == 0 || ec); ++tries) fs::create_directories(work, ec);
    if (ec) {
        error = "cannot make " + work.string() + ": " + ec.message();
        return false;
    }
    works.insert(work.string());
    return true;
}

// Ends a build's work folder: renamed to `to` when not empty, else removed. False when the tool is stopping (the
// folder is gone then).
bool close_work(const fs::path& work, const fs::path& to) {
    std::lock_guard<std::mutex> guard(work_lock);
    if (closing) return false;
    works.erase(work.string());
    std::error_code ec;
    if (!to.empty()) fs::rename(work, to, ec);
    if (to.empty() || ec) fs::remove_all(work, ec);
    // A key's folder that holds nothing more goes too: a failed build leaves nothing.
    if (to.empty()) fs::remove(work.parent_path(), ec);
    return true;
}

// A work folder named for its process (tmp-PID-N) whose process is gone: left by a tool killed mid-build.
bool abandoned(const std::string& name) {
    if (name.rfind("tmp-", 0) != 0) return false;
    const long pid = std::strtol(name.c_str() + 4, nullptr, 10);
    return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A kept build of this key whose files are as recorded, and whose binary has the recorded digest: filled into
// built. A binary that is not what was built is removed with its record.
bool lookup(const fs::path& folder, Built& built) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        if (abandoned(name)) fs::remove_all(entry, ec);
        Manifest m;
        if (name.rfind("v-", 0) != 0 || !read_manifest(entry / "manifest", m)) continue;
        if (!std::all_of(m.files.begin(), m.files.end(), dependency_holds)) continue;
        if (m.refused) {
            if (read_input((entry / "failed").string(), built.messages)) continue;
            built.error = first_error(built.messages);
            return true;
        }
        std::string bytes;
        const fs::path binary = entry / "program";
        if (access(binary.c_str(), X_OK) != 0 || read_input(binary.string(), bytes)) continue;
        if (sha256_hex(bytes) != m.program_sha) {
            fs::remove_all(entry, ec);
            continue;
        }
        built.ok = true;
        built.binary = binary.string();
        built.digest = kit::fnv1a(bytes);
        return true;
    }
    return false;
}

// The start of name, cut at a UTF-8 character's start.
std::string short_stem(const std::string& name) {
    if (name.size() <= stem_bytes) return name;
    size_t end = stem_bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// One build into work: its messages, its end, and when it built (or was refused for the source's sake), the record
// of every file it read. retry: a file changed while it was built.
struct Attempt {
    kit::ProcessResult run;
    std::string messages;
    size_t dropped = 0;
    bool recorded = false;
    bool changed = false;
    Manifest manifest;
};


Attempt attempt(const BuildPlan& plan, const fs::path& work, const std::map<std::string, std::string>& read_before) {
    Attempt a;
    std::vector<std::string> command = {"-c", wrapper, "kit-build", work.string()};
    const std::string pipe = guard_pipe();
    command.push_back(pipe.empty() ? "0" : "1");
    command.insert(command.end(), plan.compiler.begin(), plan.compiler.end());
    command.insert(command.end(), plan.flags.begin(), plan.flags.end());
    // One source: its rule beside the binary (program.d). Several: each source's rule is asked for after the build.
    if (plan.sources.size() == 1) command.push_back("-MD");
    for (const BuildSource& s : plan.sources) command.push_back(s.path);
    command.insert(command.end(), plan.after.begin(), plan.after.end());
    for (const std::string& w : {std::string("-o"), (work / "program").string()}) command.push_back(w);
    kit::ProcessOptions options;
    options.args = command;
    options.stdin_path = pipe;
    options.timeout_seconds = plan.timeout_seconds;
    options.address_limit = plan.memory_bytes;
    HeadSink sink;
    options.out_sink = &sink;
    const long long start = now_ns();
    a.run = kit::run_process("sh", "", options);
    a.messages = std::move(sink.head);
    a.dropped = sink.dropped;
    SignalWatch::hold_if_stopping(a.run.end == kit::RunEnd::stopped);
    if (a.run.end != kit::RunEnd::exited) return a;
    const bool built = a.run.status == 0;
    // A refusal is the source's only when the compiler said why, of the source, and ended as it ends on an error.
    if (!built && (a.run.status != 1 || first_error(a.messages).empty() || compiler_in_trouble(a.messages))) return a;
    std::vector<std::string> files;
    if (plan.sources.size() == 1) {
        // A compiler that writes no rule: its files are the plan's alone, as a key of one file's bytes had them.
        std::string rule;
        if (read_input((work / "program.d").string(), rule)) {
            if (!built) return a;
            files.push_back(fs::absolute(plan.sources[0].path).lexically_normal().string());
        } else {
            files = rule_prerequisites(rule);
        }
    } else {
        if (!built) return a;
        for (size_t i = 0; i < plan.sources.size(); ++i) {
            const fs::path rule_file = work / ("rule-" + std::to_string(i) + ".d");
            std::vector<std::string> ask = plan.compiler;
            ask.insert(ask.end(), plan.flags.begin(), plan.flags.end());
            for (const std::string& w : {std::string("-M"), std::string("-MF"), rule_file.string(), plan.sources[i].path})
                ask.push_back(w);
            kit::ProcessOptions o;
            o.args.assign(ask.begin() + 1, ask.end());
            o.timeout_seconds = plan.timeout_seconds;
            o.address_limit = plan.memory_bytes;
            const kit::ProcessResult r = kit::run_process(ask.front(), "", o);
            SignalWatch::hold_if_stopping(r.end == kit::RunEnd::stopped);
            std::string rule;
            if (r.end == kit::RunEnd::exited && r.status == 0 && !read_input(rule_file.string(), rule)) {
                for (std::string& f : rule_prerequisites(rule)) files.push_back(std::move(f));
            } else {
                files.push_back(fs::absolute(plan.sources[i].path).lexically_normal().string());
            }
        }
    }
    // The plan's headers are in the key whether the compiler read them or not.
    for (const BuildSource& h : plan.headers) files.push_back(fs::absolute(h.path).lexically_normal().string());
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    if (files.empty()) return a;
    for (const std::string& f : files) {
        auto before = read_before.find(f);
        Dependency d = record(f, start, before == read_before.end() ? "" : before->second);
        if (d.sha == "-") a.changed = true;
        a.manifest.files.push_back(std::move(d));
    }
    a.manifest.refused = !built;
    a.recorded = true;
    return a;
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
    // What the binary depends on, each part ended by a NUL so that no two keys run together. The files the
    // compiler reads besides (headers beside the source, the system's) are in each kept build's manifest.
    std::string key = std::string(layout) + '\0' + identity + '\0';
    for (const std::string& w : plan.compiler) key += w + '\0';
    for (const std::string& f : plan.flags) key += f + '\0';
    for (const std::string& f : plan.after) key += f + '\0';
    std::map<std::string, std::string> read_before;  // each plan file's digest, by its absolute path
    for (const std::vector<BuildSource>* list : {&plan.sources, &plan.headers}) {
        key += '\0';
        for (const BuildSource& s : *list) {
            std::string bytes;
            if (std::optional<std::string> why = read_input(s.path, bytes)) {
                built.error = *why;
                return built;
            }
            read_before[fs::absolute(s.path).lexically_normal().string()] = sha256_hex(bytes);
            key += (s.key_name.empty() ? s.path : s.key_name) + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
        }
    }
    const fs::path folder =
        fs::path(cache) / (short_stem(plan.stem) + "-" + hex(kit::fnv1a(key)) + "-" + std::to_string(key.size()));
    if (lookup(folder, built) && (built.ok || plan.keep_refusals)) return built;
    built = Built{};

    // Built in a folder of its own, renamed into place whole: a reader sees no half-written program. Built again
    // when a file it read changed meanwhile, once; after that the build is used but never found again.
    static std::atomic<unsigned> serial{0};
    for (int round = 0;; ++round) {
        const fs::path work = folder / ("tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        if (!open_work(work, built.error)) {
            SignalWatch::hold_if_stopping(true);
            return built;
        }
        Attempt a = attempt(plan, work, read_before);
        built.messages = std::move(a.messages);
        built.messages_dropped = a.dropped;
        built.fresh = true;
        const kit::ProcessResult& r = a.run;
        const std::string name = plan.compiler.front();
        fs::path keep;
        if (r.end == kit::RunEnd::not_started) {
            built.error = "cannot run " + name + ": " + r.start_error;
        } else if (r.end == kit::RunEnd::timed_out) {
            built.error = name + " did not finish within " + std::to_string(static_cast<long>(plan.timeout_seconds)) + " s";
        } else if (r.end != kit::RunEnd::exited) {
            built.error = name + " was killed (" + kit::signal_name(r.signal) + ")" +
                          (plan.memory_bytes ? ", with memory limited to " +
                                                   std::to_string(plan.memory_bytes >> 20) + " MiB" : "");
        } else if (r.status != 0) {
            built.error = first_error(built.messages);
            if (built.error.empty()) built.error = name + " failed with status " + std::to_string(r.status);
            if (plan.keep_refusals && a.recorded && !a.changed &&
                !write_file(work / "failed", built.messages) &&
                !write_file(work / "manifest", manifest_text(a.manifest)))
                keep = folder / ("v-" + hex(kit::fnv1a(manifest_text(a.manifest))));
        } else if (!a.recorded) {
            built.error = "cannot tell which files " + name + " read";
        } else if (a.changed && round == 0) {
            if (!close_work(work, {})) SignalWatch::hold_if_stopping(true);
            built = Built{};
            continue;
        } else {
            std::string bytes;
            const fs::path binary = work / "program";
            if (read_input(binary.string(), bytes)) {
                built.error = "cannot read " + binary.string();
            } else {
                a.manifest.program_sha = sha256_hex(bytes);
                const fs::path to = folder / ("v-" + hex(kit::fnv1a(manifest_text(a.manifest))));
                if (std::optional<std::string> why = write_file(work / "manifest", manifest_text(a.manifest))) {
                    built.error = *why;
                } else {
                    // Renamed, or another build of the same bytes got there first: the same binary either way.
                    if (!close_work(work, to)) SignalWatch::hold_if_stopping(true);
                    bytes.clear();
                    if (read_input((to / "program").string(), bytes) || sha256_hex(bytes) != a.manifest.program_sha) {
                        built.error = "cannot keep " + to.string();
                        return built;
                    }
                    built.ok = true;
                    built.binary = (to / "program").string();
                    built.digest = kit::fnv1a(bytes);
                    return built;
                }
            }
        }
        if (!close_work(work, keep)) SignalWatch::hold_if_stopping(true);
        return built;
    }
}
