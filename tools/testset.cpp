// testset PROGRAM --out DIR [--seed S] [--count N] [-j N] [--force]: a numbered test set for a judge, 01.in/01.ans,
// ...: by default the set our program's mutants choose (testset_strong.h); with --count N the bundled example,
// N small tests of every generator kind, then one medium and one max test of each, no mutants run.
// The set is written into a temporary folder beside DIR and moved into place whole, so DIR holds its earlier
// set or the new one, never a mix, whenever the run ends; a DIR that is a mount point is filled in place instead.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "command_line.h"
#include "process.h"
#include "signal_watch.h"
#include "testset_strong.h"
#include "token_reader.h"
#include "tool_support.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

struct Planned {
    std::string input;
    std::string origin;
};

const std::string INDEX_MARK = TESTSET_INDEX_MARK;

// NN.in or NN.ans with NN of width digits: the names testset gives its tests (1.in and 007.in are not).
bool is_test_name(const std::string& name, size_t width) {
    const size_t dot = name.find('.');
    if (dot != width) return false;
    for (size_t i = 0; i < dot; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    const std::string ext = name.substr(dot);
    return ext == ".in" || ext == ".ans";
}

enum class Target { fresh, our_set, forced };

// The NN of the tests an index.txt of ours lists ("NN: ..." lines).
std::vector<std::string> listed_tests(const std::string& index) {
    std::vector<std::string> names;
    std::istringstream in(index);
    for (std::string line; std::getline(in, line);)
        if (const size_t colon = line.find(':'); colon != std::string::npos && colon > 0 && line[0] != '#')
            names.push_back(line.substr(0, colon));
    return names;
}

// DIR's index.txt when it is a regular file (ours always is), empty when it is anything else; stop(usage) when
// it cannot be read. Opened without blocking and not through a link: a FIFO there would hang the tool.
std::string index_text(const fs::path& dir, const std::string& shown) {
    const fs::path index = dir / "index.txt";
    const int fd = open(index.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP || errno == ENXIO)) return "";
    if (fd < 0) stop("testset", ExitStatus::usage, "cannot read " + shown + "/index.txt: " + std::strerror(errno));
    struct stat st {};
    std::string text;
    std::optional<std::string> error;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) error = read_open_input(fd, shown + "/index.txt", text);
    close(fd);
    if (error) stop("testset", ExitStatus::usage, *error);
    return text;
}

// Whether name is one of testset's own in a DIR whose index of ours lists `listed`: a test of the new set's width,
// or one the earlier set's index lists.
bool own_test(const std::string& name, size_t width, const std::vector<std::string>& listed) {
    const std::string stem = name.substr(0, name.find('.'));
    return is_test_name(name, width) ||
           (is_test_name(name, stem.size()) && std::find(listed.begin(), listed.end(), stem) != listed.end());
}

// Whether dir is where a file system is mounted: no rename can replace it.
bool mount_point(const fs::path& dir) {
    struct statx sx {};
    if (statx(AT_FDCWD, dir.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat here {}, above {};
    return stat(dir.c_str(), &here) == 0 && stat(dir.parent_path().c_str(), &above) == 0 && here.st_dev != above.st_dev;
}

// "a, b and c", the first eight and a count past them.
std::string listing(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    const size_t shown = std::min<size_t>(names.size(), names.size() > 8 ? 8 : names.size());
    std::string text;
    for (size_t i = 0; i < shown; ++i) text += (i == 0 ? "" : i + 1 == shown && shown == names.size() ? " and " : ", ") + names[i];
    if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

// What DIR holds, or stop(usage) with the one line that says why it is not replaced. Its own files are
// index.txt and the tests of the new set's width, and those its own index.txt lists; --force keeps the rest.
// `listed`: the tests DIR's index of ours lists.
Target inspect(const fs::path& dir, const std::string& shown, bool force, size_t width, size_t& earlier_tests,
               std::vector<std::string>& listed) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    if (!fs::exists(st)) return Target::fresh;
    if (!fs::is_directory(st)) stop("testset", ExitStatus::usage, shown + " exists and is not a folder");
    const std::string index = index_text(dir, shown);
    const bool ours = index.rfind(INDEX_MARK, 0) == 0;
    if (ours) listed = listed_tests(index);
    std::vector<std::string> foreign;
    bool has_index = false;
    earlier_tests = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        const bool test = own_test(name, width, listed);
        if (name == "index.txt") has_index = true;
        else if (test && it->is_regular_file(kind)) earlier_tests += name.ends_with(".in");
        else foreign.push_back(name);
    }
    if (ec) stop("testset", ExitStatus::usage, "cannot read " + shown + ": " + ec.message());
    if (!has_index && earlier_tests == 0 && foreign.empty()) return Target::fresh;
    if (force) return Target::forced;
    if (ours && foreign.empty()) return Target::our_set;
    const std::string what = !foreign.empty() ? "holds " + listing(foreign) + ", which testset did not write"
                             : has_index     ? "holds an index.txt that testset did not write"
                                             : "holds tests without an index.txt by testset";
    stop("testset", ExitStatus::usage, shown + " " + what + "; --force replaces its NN.in, NN.ans and index.txt");
}

// What a signal finds: the temporary folder to remove, and whether the new set is already in place.
struct Progress {
    std::mutex lock;  // held while a file is written and while the set is moved into place
    fs::path temp;
    std::string out;
    bool had_tests = false;
    bool in_place = false;
};

Progress progress;

// On a signal, after every run has ended: the temporary folder goes, and the line says what DIR holds.
void farewell(int sig) {
    std::lock_guard<std::mutex> guard(progress.lock);
    std::error_code ec;
    if (!progress.in_place && !progress.temp.empty()) fs::remove_all(progress.temp, ec);
    stop("testset", ended_by_signal(sig),
         progress.in_place ? "interrupted: " + progress.out + " holds the new tests"
         : progress.had_tests ? "interrupted: " + progress.out + " keeps its earlier tests"
                              : "interrupted: nothing written to " + progress.out);
}

[[noreturn]] void fail(ExitStatus status, const std::string& message) {
    std::lock_guard<std::mutex> guard(progress.lock);
    std::error_code ec;
    if (!progress.temp.empty()) fs::remove_all(progress.temp, ec);
    stop("testset", status, message);
}

// The names of temp's files, index.txt last.
std::vector<std::string> names_index_last(const fs::path& temp) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return (a == "index.txt") < (b == "index.txt") || ((a == "index.txt") == (b == "index.txt") && a < b);
    });
    return names;
}

// A DIR that is a mount point can be neither renamed over nor exchanged, and the set beside it is on another file
// system: the finished set is copied in, each file under a temporary name and renamed, the old index gone first
// and the new one last; then the earlier tests of ours that the new set lacks go. Every other file stays.
std::optional<std::string> fill_in_place(const fs::path& temp, const fs::path& out, size_t width,
                                         const std::vector<std::string>& listed) {
    std::error_code ec;
    fs::remove(out / "index.txt", ec);
    const std::vector<std::string> names = names_index_last(temp);
    for (const std::string& name : names) {
        if (name == "index.txt") {
            std::vector<std::string> stale;
            for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string old = it->path().filename().string();
                if (own_test(old, width, listed) && std::find(names.begin(), names.end(), old) == names.end()) stale.push_back(old);
            }
            for (const std::string& old : stale) fs::remove(out / old, ec);
        }
        std::string text;
        if (std::optional<std::string> error = read_input((temp / name).string(), text)) return error;
        if (std::optional<std::string> error = write_file(out / name, text)) return error;
    }
    fs::remove_all(temp, ec);
    return std::nullopt;
}

// The new set in `temp` into `out`, by how `out` was found; errors as "cannot ...".
std::optional<std::string> move_into_place(Target target, const fs::path& temp, const fs::path& out, size_t width,
                                           const std::vector<std::string>& listed) {
    std::error_code ec;
    if (mount_point(out)) return fill_in_place(temp, out, width, listed);
    if (target != Target::forced) return replace_folder(temp, out);
    // Forced: other files stay, so the tests are replaced one by one; the old index goes first (the folder is
    // no complete set until the new one lands), the new one comes last.
    fs::remove(out / "index.txt", ec);
    for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
        if (is_test_name(it->path().filename().string(), width)) {
            std::error_code gone;
            fs::remove(it->path(), gone);
        }
    for (const std::string& name : names_index_last(temp))
        if (std::rename((temp / name).c_str(), (out / name).c_str()) != 0)
            return "cannot write " + (out / name).string() + ": " + std::strerror(errno);
    fs::remove(temp, ec);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // First, before any thread (the runner's too): the signals wait for the watcher alone.
    SignalWatch signals;
    std::string program;
    std::string out_dir;
    bool force = false;
    CLI::App app{"Writes a numbered test set (NN.in, NN.ans) with our program's answers.\n"
                 "Into a missing or empty folder, or over a set that testset wrote there (replaced whole); a folder "
                 "holding anything else is refused unless --force.",
                 "testset"};
    add_program(app, program);
    app.add_option("--out", out_dir, "folder to write the tests into")->required();
    std::string seed_text = "1";
    app.add_option("--seed", seed_text, "seed of the generated tests, 0..18446744073709551615")->capture_default_str();
    std::string count_text = "3";
    app.add_option("--count", count_text, "small tests per generator kind, and no mutants: a quick set (default: the set "
                                          "our program's mutants choose)")->type_name("INT");
    std::string jobs_text;
    app.add_option("-j,--jobs", jobs_text, "mutant builds and runs at once for the default set (default: the number of "
                                           "cores); the set is the same whatever it is")->type_name("INT");
    app.add_flag("--force", force, "replace the folder's NN.in, NN.ans and index.txt even beside other files");
    parse_command_line(app, argc, argv, "testset");
    const Problem& problem = problem_or_stop("testset", program);
    // Digits past an int are refused in the words this tool has always used for them.
    const bool digits = !count_text.empty() && count_text.find_first_not_of("0123456789") == std::string::npos;
    if (digits && whole_number(count_text).value_or(UINT64_MAX) > INT_MAX)
        stop("testset", ExitStatus::usage, "Could not convert: --count = " + count_text);
    const uint64_t count = whole_option("testset", "--count", count_text, 0, 1000, {"0..1000", false});
    // A sign or a value past the type would silently name another seed.
    const uint64_t seed = whole_option("testset", "--seed", seed_text, 0, UINT64_MAX, {"0..18446744073709551615", false});
    const size_t jobs = app.count("--jobs") ? whole_option("testset", "-j", jobs_text, 1, 4096, {"1..4096", false})
                                            : std::max(1u, std::thread::hardware_concurrency());
    std::string ours = our_program_path(program);
    if (ours.empty()) stop("testset", ExitStatus::usage, "cannot find our " + program + " beside this tool");
    if (out_dir.empty()) stop("testset", ExitStatus::usage, "--out takes a folder");

    // Through a link to a folder, the folder itself is replaced.
    std::error_code ec;
    fs::path out = fs::weakly_canonical(fs::absolute(out_dir), ec);
    if (ec) stop("testset", ExitStatus::usage, "cannot use " + out_dir + ": " + ec.message());
    if (out.filename().empty()) out = out.parent_path();

    // The example, count small tests of each kind, then a medium and a max one of each; or at most the strong
    // set's bound: the names' width.
    const bool quick = app.count("--count") > 0;
    const size_t most = quick ? 1 + problem.kinds().size() * (count + 2) : strong_set_bound(problem);
    const size_t width = std::max<size_t>(2, std::to_string(most).size());
    size_t earlier_tests = 0;
    std::vector<std::string> listed;
    const Target target = inspect(out, out_dir, force, width, earlier_tests, listed);

    std::vector<Planned> plan{{std::string(problem.example()), "the bundled example examples/" + program + ".in"}};
    uint64_t test = 1;
    if (quick)
    for (SizeClass size : {SizeClass::small, SizeClass::medium, SizeClass::max}) {
        for (const std::string& kind : problem.kinds()) {
            const uint64_t tests = size == SizeClass::small ? count : 1;
            for (uint64_t i = 0; i < tests; ++i, ++test) {
                plan.push_back({problem.generate(kind, size, seed, test),
                                "kind " + kind + ", size " + size_class_name(size) + ", seed " + std::to_string(seed) +
                                    ", test " + std::to_string(test)});
            }
        }
    }

    progress.out = out_dir;
    progress.had_tests = earlier_tests > 0;
    signals.watch(farewell);
    std::string summary;
    if (!quick) {
        std::optional<StrongFailure> failure;
        StrongSet strong = strong_set(problem, seed, jobs, failure);
        if (failure) fail(failure->status, failure->message);
        plan.clear();
        for (StrongTest& t : strong.tests) plan.push_back({std::move(t.input), std::move(t.origin)});
        summary = strong.summary;
    }

    fs::create_directories(out.parent_path(), ec);
    if (ec) fail(ExitStatus::finding, "cannot create " + out.parent_path().string() + ": " + ec.message());
    {
        std::string temp = (out.parent_path() / ("." + out.filename().string() + ".testset-XXXXXX")).string();
        std::lock_guard<std::mutex> guard(progress.lock);
        if (!mkdtemp(temp.data())) stop("testset", ExitStatus::finding, "cannot create a folder beside " + out.string() + ": " + std::strerror(errno));
        progress.temp = temp;
    }
    const fs::path temp = progress.temp;
    if (plan.size() > most || (quick && plan.size() != most)) fail(ExitStatus::fault_of_ours, "internal error: the plan's size");
    std::string index = INDEX_MARK + program + " --seed " + std::to_string(seed) + (quick ? " --count " + std::to_string(count) : "") + "\n" + summary;
    for (size_t i = 0; i < plan.size(); ++i) {
        std::string number = std::to_string(i + 1);
        const std::string name = std::string(width - number.size(), '0') + number;
        // A judge's files are in the canonical form: ours are, or it is a bug of ours.
        TokenReader reader(plan[i].input);
        if (std::optional<Fault> fault = problem.validate_stream(reader, name + ".in", true))
            fail(ExitStatus::fault_of_ours, "internal error: an invalid test (a bug of ours): " + fault->text());
        ProcessOptions options;
        options.timeout_seconds = 120;
        ProcessResult r = run_process(ours, plan[i].input, options);
        // Ended by the signal watch: its farewell ends the tool.
        SignalWatch::hold_if_stopping(r.end == RunEnd::stopped);
        if (r.status != 0) fail(ExitStatus::fault_of_ours, "internal error: " + program + " failed on " + name + ".in: " + r.err);
        std::lock_guard<std::mutex> guard(progress.lock);
        for (const auto& [file, text] : {std::pair{name + ".in", plan[i].input}, std::pair{name + ".ans", r.out}})
            if (std::optional<std::string> error = write_file(temp / file, text)) {
                fs::remove_all(temp, ec);
                stop("testset", ExitStatus::finding, *error);
            }
        index += name + ": " + plan[i].origin + "\n";
    }
    {
        std::lock_guard<std::mutex> guard(progress.lock);
        if (std::optional<std::string> error = write_file(temp / "index.txt", index)) {
            fs::remove_all(temp, ec);
            stop("testset", ExitStatus::finding, *error);
        }
        if (std::optional<std::string> error = move_into_place(target, temp, out, width, listed)) {
            fs::remove_all(temp, ec);
            stop("testset", ExitStatus::finding, *error);
        }
        progress.in_place = true;
    }
    std::string replaced;
    if (earlier_tests > 0)
        replaced = ", replacing " + std::to_string(earlier_tests) + (earlier_tests == 1 ? " earlier test" : " earlier tests");
    std::printf("%zu tests written to %s%s (index.txt says where each comes from)\n", plan.size(), out_dir.c_str(),
                replaced.c_str());
    return exit_code(std::fflush(stdout) == 0 ? ExitStatus::ok : ExitStatus::finding);
}
