/*
 * Compiles the subject's source with coverage counters in a temporary folder, runs the binary over
 * valid test files and generated inputs, and turns gcov's listing into the set of lines whose code
 * never ran. The steps hang together through files left in that folder, so their order is fixed:
 * build, runs, gcov. A step that fails returns early with a reason and measured still false, which
 * makes Reach count every line as reached.
 */
#include "reach.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "build_cache.h"
#include "process.h"
#include "search.h"
#include "signal_watch.h"
#include "tool_support.h"
#include "verdict.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

// A folder of this run's own, removed with it.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        std::string name = (fs::temp_directory_path() / "strength-reach-XXXXXX").string();
        // mkdtemp writes the final name into name's own buffer. On failure path stays empty, which
        // reached_lines tests and the destructor skips.
        if (mkdtemp(name.data())) path = name;
    }
    ~WorkFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// gcov beside the compiler: g++-12 has gcov-12.
std::string gcov_for(const std::vector<std::string>& compiler) {
    // Only the command's last word is looked at, so a wrapper before it does not matter:
    // x86_64-linux-gnu-g++-12 gives x86_64-linux-gnu-gcov-12.
    const std::string name = fs::path(compiler.back()).filename().string();
    const size_t at = name.rfind("g++");
    return at == std::string::npos ? "gcov" : name.substr(0, at) + "gcov" + name.substr(at + 3);
}

// The lines of source.cpp's listing that gcov -t counts as code none of which ran. The first count a line has
// is its own: the blocks of a template's instances that follow repeat its lines.
std::set<size_t> unreached_in(const std::string& listing) {
    std::set<size_t> unreached, seen;
    std::istringstream in(listing);
    bool ours = false;
    for (std::string line; std::getline(in, line);) {
        // A listing line reads count:number:text, so "#####:   12:return 0;" gives count ##### and
        // number 12; later colons belong to the source text.
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        std::string count = line.substr(0, a), number = line.substr(a + 1, b - a - 1);
        count.erase(0, count.find_first_not_of(' '));
        number.erase(0, number.find_first_not_of(' '));
        if (number == "0") {
            // A Source header starts another file's listing. Included headers are numbered from 1
            // too, and without this switch their lines would pass for the subject's.
            if (line.compare(b + 1, 7, "Source:") == 0) ours = line.ends_with("/source.cpp") || line.ends_with(":source.cpp");
            continue;
        }
        if (!ours || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        const size_t n = std::stoul(number);
        if (!seen.insert(n).second) continue;
        // ##### marks code that never ran, ===== code on exceptional paths only that never ran; a
        // line without code shows - and stays out.
        if (count == "#####" || count == "=====") unreached.insert(n);
    }
    return unreached;
}

}  // namespace

Reach reached_lines(const Subject& subject, const Problem& problem, const std::vector<std::string>& test_inputs,
                    size_t jobs) {
    Reach reach;
    WorkFolder work;
    if (work.path.empty()) return reach.why = "no folder for the coverage build", reach;
    const fs::path source = work.path / "source.cpp", binary = work.path / "cov";
    if (std::optional<std::string> error = write_file(source, subject.text)) return reach.why = *error, reach;
    const std::vector<std::string> compiler = user_compiler();
    ProcessOptions build;
    build.args.assign(compiler.begin() + 1, compiler.end());
    for (const char* a : {"-std=c++20", "-O0", "--coverage", "-o", binary.c_str(), source.c_str()}) build.args.push_back(a);
    build.timeout_seconds = 300;
    build.output_cap = 1 << 20;
    const ProcessResult built = run_process(compiler.front(), "", build);
    if (built.end != RunEnd::exited || built.status != 0)
        return reach.why = "the coverage build failed: " + first_error(built.err), reach;

    // The inputs: the set's valid tests as files, then the draws as text.
    std::vector<std::string> files, texts;
    for (const std::string& path : test_inputs) {
        std::string text;
        if (read_input(path, text)) continue;
        if (problem.parse(text, path).input) files.push_back(path);
    }
    const uint64_t kinds = problem.kinds().size();
    // With 3 kinds this makes 12 tests for each of 4 seeds: 48 draws before the max ones are
    // dropped.
    for (uint64_t seed = 1; seed <= REACH_SEEDS; ++seed)
        for (uint64_t test = 1; test <= REACH_ROUNDS * kinds; ++test) {
            const SearchDraw d = search_draw(problem, test);
            if (d.size != SizeClass::max) texts.push_back(problem.generate(d.kind, d.size, seed, test));
        }
    std::atomic<bool> whole{true};
    std::mutex lock;
    std::string why;
    // One index covers both lists: with 2 files, index 3 is texts[1]. The runs share one counter
    // file, into which the coverage runtime merges each run's counts.
    in_parallel(files.size() + texts.size(), jobs, [&](size_t i) {
        ProcessOptions run;
        if (i < files.size()) run.stdin_path = files[i];
        run.stdout_path = "/dev/null";
        run.timeout_seconds = 120;  // -O0 with counters: several times the plain build's time
        const ProcessResult r = run_process(binary.string(), i < files.size() ? "" : texts[i - files.size()], run);
        if (r.end == RunEnd::exited) return;  // its counts are written at exit, whatever its status
        whole = false;
        std::lock_guard<std::mutex> guard(lock);
        if (why.empty()) why = std::string("a run of the coverage build ") + run_end_name(r.end) + " on " +
                               (i < files.size() ? files[i] : "a drawn input");
    });
    // Lost counts would make reached lines look unreached, so a stop or a single unfinished run
    // discards the whole measure.
    if (SignalWatch::stopping() || !whole) return reach.why = why, reach;

    ProcessOptions listing;
    // GCC names the coverage files after the output and the source, so this name follows from cov
    // and source.cpp above.
    listing.args = {"-t", (work.path / "cov-source").string()};
    listing.timeout_seconds = 120;
    listing.output_cap = 256 << 20;
    const ProcessResult counted = run_process(gcov_for(compiler), "", listing);
    if (counted.end != RunEnd::exited || counted.status != 0)
        return reach.why = "gcov failed: " + last_line(counted.err.empty() ? counted.start_error : counted.err), reach;
    reach.unreached = unreached_in(counted.out);
    reach.inputs = files.size() + texts.size();
    reach.measured = true;
    return reach;
}

}  // namespace kit
