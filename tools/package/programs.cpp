/*
 * Turns a package's source into a command, runs that command on one test and reduces the result to
 * an outcome. make_work comes first, since its folder holds the run folders, saved outputs and
 * feedback; build_program's command and own files then go to run_test, once per test. There a run
 * passes through the CPU limit, then how it ended, then its output, and the first stage that fails
 * decides. The work folder and its descriptor are shared state under work_lock, while the text of
 * what was written belongs to commit_lock, so that end_by_signal reads both settled.
 */
#include "programs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "build_cache.h"
#include "process.h"
#include "signal_watch.h"
#include "tool_support.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

// An empty result means a header, which takes no side in choosing the language. Other extensions
// come back without their dot, so notes.txt gives "txt", and that word ends up in the "not
// checked" message.
std::string language_of(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".c") return "C";
    if (ext == ".cpp" || ext == ".cc" || ext == ".cxx" || ext == ".c++") return "C++";
    if (ext == ".py") return "Python";
    if (ext == ".h" || ext == ".hpp") return "";
    return ext.empty() ? "a file without extension" : ext.substr(1);
}

// With PATH unset the search falls back to /usr/bin and /bin. Empty entries, which a shell reads
// as the current folder, are skipped.
bool on_path(const std::string& exe) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((fs::path(dir) / exe).c_str(), X_OK) == 0) return true;
    return false;
}

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Guards work_folder and work_fd, which change together. done_text is not under it: its writers
// hold commit_lock.
std::mutex work_lock;
fs::path work_folder;
int work_fd = -1;  // the work folder, open and locked while the tool lives
std::string done_text = "nothing written";

// The file that marks a work folder as package's; written once its lock is held, so that a folder with it and
// a free lock is one whose tool has ended.
const char* const WORK_MARK = ".package-work";

// Removes the marked work folders of tmp whose lock is free: their tool ended without removing them.
void remove_stale_work(const fs::path& tmp) {
    std::error_code ec;
    for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A prefix test: "package-Ab12Cd" goes on, "my-package" does not. A stem given to
        // make_work must therefore begin with "package" for its leftovers to be found here.
        if (name.rfind("package", 0) != 0) continue;
        struct stat st {};
        // lstat looks at the entry itself, so a link in the shared temporary folder is never taken
        // for a work folder, and other users' folders are left alone.
        if (lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        // A folder without the mark may be one that another make_work has just created and not yet
        // locked, so it stays.
        if (lstat((it->path() / WORK_MARK).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int fd = open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        std::error_code gone;
        // LOCK_NB makes a held lock fail at once instead of waiting for its owner. flock ties the
        // lock to one opening of the folder, so this process's own work folder also counts as held
        // when opened again here.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(it->path(), gone);
        close(fd);
    }
}

}  // namespace

fs::path make_work(const std::string& stem) {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) stop("package", ExitStatus::finding, "cannot find a folder for work files: " + ec.message());
    remove_stale_work(tmp);
    std::string temp = (tmp / (stem + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's in place, hence the writable buffer; from here on
    // temp is the real path.
    if (!mkdtemp(temp.data())) stop("package", ExitStatus::finding, "cannot create a work folder: " + std::string(std::strerror(errno)));
    // Close-on-exec matters for the lock: a child program that inherited the descriptor could
    // outlive the tool and keep the lock held, and the folder would then never count as stale.
    const int fd = open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Lock first, mark second. The other way round, remove_stale_work in another process could
    // meet a marked folder with a free lock and delete it while it is being set up. write_file
    // returns an error text on failure, so a value here means the mark was not written.
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || write_file(fs::path(temp) / WORK_MARK, std::to_string(getpid()) + "\n")) {
        if (fd >= 0) close(fd);
        fs::remove_all(temp, ec);
        stop("package", ExitStatus::finding, "cannot lock the work folder " + temp);
    }
    std::lock_guard<std::mutex> guard(work_lock);
    work_folder = temp;
    // The descriptor stays open on purpose, since closing it would give up the lock.
    work_fd = fd;
    return work_folder;
}

// The folder goes before the descriptor is closed, so it stays locked while it is being emptied.
// Path and descriptor are reset, which makes a second call, or one before any make_work, do
// nothing.
void remove_work() {
    std::lock_guard<std::mutex> guard(work_lock);
    std::error_code ec;
    if (!work_folder.empty()) fs::remove_all(work_folder, ec);
    work_folder.clear();
    if (work_fd >= 0) close(work_fd);
    work_fd = -1;
}

void end_by_signal(int sig) {
    // Taking this lock first waits out a commit in progress and keeps a new one from starting, so
    // done_text matches what is on disk when it is printed.
    commit_lock().lock();  // never released: the tool ends here
    remove_work();
    stop("package", ended_by_signal(sig), "interrupted: " + done_text);
}

std::mutex& commit_lock() {
    static std::mutex lock;
    return lock;
}

// The caller must already hold commit_lock. Locking it here would deadlock, as std::mutex cannot
// be taken twice by one thread.
void set_done(const std::string& done) { done_text = done; }

// Every return without a command sets error, and checked() relies on the command being empty then.
BuiltProgram build_program(const fs::path& root, const fs::path& path) {
    BuiltProgram built;
    built.name = path.lexically_relative(root).string();
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        if (fs::exists(path / "build") || fs::exists(path / "run")) {
            built.language = "build and run scripts";
            built.error = "not checked: a program with build and run scripts";
            return built;
        }
        // A link is followed only to a file inside the package, as the check reads the package; a name starting
        // with "." or "-" is no part of the program, as the format has it.
        const fs::path top = fs::weakly_canonical(root, ec);
        // Entries are judged by where they really lead. With the package at /p, a link to
        // /p/data/x.h gives data/x.h and is kept, while one to /etc/x gives ../etc/x and is
        // dropped; a dangling link has no canonical path and is dropped too.
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            std::error_code link;
            const std::string n = entry.path().filename().string();
            const fs::path inside = fs::canonical(entry.path(), link).lexically_relative(top);
            if (entry.is_regular_file(link) && !link && !inside.empty() && *inside.begin() != ".." && n[0] != '.' && n[0] != '-')
                files.push_back(entry.path());
        }
        // Directory order is unspecified; sorting gives the same plan for the same files.
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    // Taken before the list is narrowed to sources, so a data file beside the program is still
    // copied into each run's folder.
    built.own_files = files;
    // The language of the sources; in a folder, a file of no language built here (a data file, notes) beside
    // them is no source, only one of the program's own files.
    std::string language, other;
    // For a.cpp, b.h and notes.txt this ends with language "C++" and other "txt". For a.c and b.py
    // it stops at the second source, because two buildable languages cannot be combined.
    for (const fs::path& f : files) {
        const std::string l = language_of(f);
        if (l.empty()) continue;
        if (l != "C" && l != "C++" && l != "Python") {
            if (other.empty()) other = l;
            continue;
        }
        if (!language.empty() && l != language) {
            built.error = "not checked: sources in " + language + " and " + l;
            return built;
        }
        language = l;
    }
    // Reached with a value only when nothing here is buildable: a folder holding just Main.java is
    // reported as a program in java.
    if (language.empty()) language = other;
    std::vector<fs::path> sources;
    for (const fs::path& f : files)
        if (language_of(f) == language || (language_of(f).empty() && (f.extension() == ".h" || f.extension() == ".hpp"))) sources.push_back(f);
    files = sources;
    built.language = language;
    if (language == "Python") {
        if (files.size() != 1 || !on_path("python3")) {
            built.error = files.size() != 1 ? "not checked: a Python program of several files"
                                            : "not checked: python3 is not installed";
            return built;
        }
        // Absolute, because in_folder changes the current folder before python3 starts.
        built.command = {"python3", fs::absolute(files[0]).string()};
        return built;
    }
    if (language != "C" && language != "C++") {
        built.error = "not checked: a program in " + (language.empty() ? std::string("no known language") : language);
        return built;
    }
    BuildPlan plan;
    plan.compiler = {language == "C" ? "cc" : "c++"};
    plan.flags = {"-O2", language == "C" ? "-std=c17" : "-std=c++20"};
    // Only C asks for the maths library; the c++ driver links it by itself.
    if (language == "C") plan.after = {"-lm"};
    // Keyed by the files' names and bytes, not by where the package lies, so a package checked again reuses them.
    for (const fs::path& f : files)
        (f.extension() == ".h" || f.extension() == ".hpp" ? plan.headers : plan.sources)
            .push_back({fs::absolute(f).string(), f.filename().string()});
    plan.stem = "package";
    plan.timeout_seconds = 120;
    if (plan.sources.empty()) {
        built.error = "does not build: no source file";
        return built;
    }
    const Built b = build_cached(plan);
    if (!b.ok) {
        built.error = "does not build" + (b.error.empty() ? std::string() : ": " + b.error);
        return built;
    }
    built.command = {b.binary};
    return built;
}

const char* outcome_name(Outcome outcome) {
    switch (outcome) {
    case Outcome::accepted: return "AC";
    case Outcome::wrong_answer: return "WA";
    case Outcome::time_limit_exceeded: return "TLE";
    case Outcome::run_time_error: return "RTE";
    case Outcome::judge_error: return "JE";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new outcome lacks a name.
    return "?";
}

namespace {

std::vector<std::string> split_tokens(const std::string& s) {
    std::vector<std::string> tokens;
    std::istringstream in(s);
    std::string t;
    while (in >> t) tokens.push_back(t);
    return tokens;
}

// The whole token must be a finite number: "1.5" and "1e3" pass, while "1.5x", "nan" and "1e999"
// fail and are compared as text.
bool as_number(const std::string& s, double& value) {
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(value);
}

// The first token must be the expected one, as the relative tolerance scales with it. With
// float_relative 1e-6 and 2000000 expected, a difference of 1.5 passes and one of 3 does not.
// Meeting either enabled tolerance is enough; an expected 0 leaves the relative one no room.
bool same_token(const std::string& a, const std::string& b, const Comparison& c) {
    if (c.float_absolute >= 0 || c.float_relative >= 0) {
        double x = 0, y = 0;
        if (as_number(a, x) && as_number(b, y)) {
            const double d = std::fabs(x - y);
            return (c.float_absolute >= 0 && d <= c.float_absolute) ||
                   (c.float_relative >= 0 && d <= c.float_relative * std::fabs(x));
        }
    }
    if (c.case_sensitive) return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

}  // namespace

std::string default_compare(const std::string& expected, const std::string& got, const Comparison& c) {
    if (c.space_change_sensitive) {
        // The white space between tokens must be the same, byte for byte; the tokens as the flags say.
        auto spaces = [](const std::string& s) {
            // Each token shrinks to one bar and white space is kept: "1 2\n" and "10 7\n" both
            // give "| |\n", but "1  2\n" has two blanks between its bars and differs.
            std::string gaps;
            bool in_token = false;
            for (char ch : s) {
                const bool space = std::isspace(static_cast<unsigned char>(ch)) != 0;
                if (space) gaps += ch;
                else if (!in_token) gaps += '|';
                in_token = !space;
            }
            return gaps;
        };
        if (spaces(expected) != spaces(got)) return "the white space differs";
    }
    const std::vector<std::string> want = split_tokens(expected);
    const std::vector<std::string> have = split_tokens(got);
    // Runs to the longer list, so missing and extra tokens are both found. With three wanted and
    // two given, i = 2 reports token 3 as expected but at the end.
    for (size_t i = 0; i < want.size() || i < have.size(); ++i) {
        if (i >= have.size()) return "token " + std::to_string(i + 1) + ": expected " + shown_token(want[i]) + ", got the end";
        if (i >= want.size()) return "token " + std::to_string(i + 1) + ": expected the end, got " + shown_token(have[i]);
        if (!same_token(want[i], have[i], c))
            return "token " + std::to_string(i + 1) + ": expected " + shown_token(want[i]) + ", got " + shown_token(have[i]);
    }
    return "";
}

// The atomic counter gives parallel runs different folders. A folder that already exists is
// refused rather than reused, as create_directories then returns false. Files are copied flat
// under their last name, so two with the same name make the copy fail.
fs::path run_folder(const std::vector<fs::path>& own_files, const fs::path& work) {
    static std::atomic<int> serial{0};
    const fs::path folder = fs::absolute(work) / ("run-" + std::to_string(serial++));
    std::error_code ec;
    if (!fs::create_directories(folder, ec) || ec) return "";
    for (const fs::path& f : own_files)
        if (!fs::copy_file(f, folder / f.filename(), ec) || ec) return "";
    return folder;
}

std::vector<std::string> in_folder(const std::vector<std::string>& command, const fs::path& folder) {
    if (folder.empty()) return command;
    // The "--" ends env's own options, so nothing in the command is read as one of them.
    std::vector<std::string> wrapped{"env", "-C", folder.string(), "--"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

// The result starts as accepted, so returning it untouched means the test passed; every other path
// sets the outcome first.
TestRun run_test(const std::vector<std::string>& command, const fs::path& in, const fs::path& ans, double seconds,
                 double wall_seconds, unsigned long memory_mib, const Comparison& comparison, const fs::path& work,
                 const RunBounds& bounds, const std::vector<fs::path>& own_files) {
    Limits limits;
    limits.timeout_seconds = wall_seconds;
    limits.memory_bytes = memory_mib << 20;
    limits.output_cap = bounds.output_bytes;
    TestRun t;
    std::error_code ec;
    const fs::path folder = own_files.empty() ? fs::path() : run_folder(own_files, work);
    if (!own_files.empty() && folder.empty()) {
        t.outcome = Outcome::judge_error;
        t.detail = "cannot make a folder for the run in " + work.string();
        return t;
    }
    const ProcessResult run = run_solution(in_folder(command, folder), "", limits, in.string());
    if (!folder.empty()) fs::remove_all(folder, ec);
    SignalWatch::hold_if_stopping(run.end == RunEnd::stopped);
    t.seconds = run.cpu_seconds;
    // Catches a program that finished by itself but too late: with a limit of 2 s and a wall limit
    // of 10 s, an exit after 2.3 s of CPU time is a time-out even if the output is right.
    if (run.end == RunEnd::exited && run.cpu_seconds > seconds) {
        t.outcome = Outcome::time_limit_exceeded;
        t.detail = "CPU time " + std::to_string(run.cpu_seconds) + " s";
        return t;
    }
    const std::string expected = read_all(ans);
    const Verdict v = judge(run, expected, limits);
    // Both ok and wrong_answer go on, because the package's own comparison, not judge's, decides
    // whether the output is right.
    switch (v.kind) {
    case VerdictKind::ok:
    case VerdictKind::wrong_answer: break;
    case VerdictKind::time_out: t.outcome = Outcome::time_limit_exceeded; t.detail = v.detail; return t;
    default: t.outcome = Outcome::run_time_error; t.detail = v.detail; return t;
    }
    if (comparison.custom.empty()) {
        t.detail = default_compare(expected, run.out, comparison);
        if (!t.detail.empty()) t.outcome = Outcome::wrong_answer;
        return t;
    }
    // A custom output validator: the input, the answer and a feedback folder, the team's output on its standard input.
    static std::atomic<int> serial{0};
    const fs::path output = work / ("output-" + std::to_string(serial++));
    const fs::path feedback = output.string() + ".feedback";
    fs::create_directories(feedback, ec);
    if (std::optional<std::string> error = write_file(output, run.out)) {
        t.outcome = Outcome::judge_error;
        t.detail = *error;
        return t;
    }
    const fs::path v_folder = comparison.custom_files.empty() ? fs::path() : run_folder(comparison.custom_files, work);
    const std::vector<std::string> validator = in_folder(comparison.custom, v_folder);
    ProcessOptions options;
    // The first word is the program to start and the rest its arguments; with a folder of its own,
    // that first word is env.
    options.args = std::vector<std::string>(validator.begin() + 1, validator.end());
    // Absolute, since the validator runs in a folder of its own.
    for (const std::string& a : {fs::absolute(in).string(), fs::absolute(ans).string(), fs::absolute(feedback).string() + "/"})
        options.args.push_back(a);
    options.args.insert(options.args.end(), comparison.arguments.begin(), comparison.arguments.end());
    options.stdin_path = output.string();
    options.timeout_seconds = bounds.validator_seconds;
    options.address_limit = bounds.validator_memory_mib << 20;
    options.output_cap = bounds.validator_output_bytes;
    const ProcessResult v_run = run_process(validator[0], "", options);
    SignalWatch::hold_if_stopping(v_run.end == RunEnd::stopped);
    if (!v_folder.empty()) fs::remove_all(v_folder, ec);
    fs::remove(output, ec);
    // Its message is read only as far as the line shown needs.
    std::string judge_message;
    // The validator controls this folder, so the open neither follows a link nor blocks on a FIFO,
    // and only a regular file is read. It must happen before the feedback folder is removed below.
    if (const int fd = open((feedback / "judgemessage.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            judge_message.resize(64 << 10);
            const ssize_t got = pread(fd, judge_message.data(), judge_message.size(), 0);
            judge_message.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
        close(fd);
    }
    fs::remove_all(feedback, ec);
    // Running past these bounds is the validator's failure, so it counts as a judge error and not
    // against the submission.
    if (v_run.end == RunEnd::timed_out || v_run.end == RunEnd::output_capped) {
        std::ostringstream o;
        if (v_run.end == RunEnd::timed_out) o << "the output validator ran past " << bounds.validator_seconds << " s";
        else o << "the output validator wrote more than " << (bounds.validator_output_bytes >> 20) << " MiB";
        t.outcome = Outcome::judge_error;
        t.detail = o.str();
        return t;
    }
    // Exit 42 accepts and leaves the outcome as it started; 43 rejects. Any other ending, a crash
    // included, falls through to a judge error.
    if (v_run.end == RunEnd::exited && v_run.status == 42) return t;
    if (v_run.end == RunEnd::exited && v_run.status == 43) {
        t.outcome = Outcome::wrong_answer;
        t.detail = judge_message.empty() ? "the output validator rejects it" : last_line(judge_message);
        return t;
    }
    t.outcome = Outcome::judge_error;
    t.detail = "the output validator exits " + std::to_string(v_run.status) + " (42 or 43 expected)";
    return t;
}
