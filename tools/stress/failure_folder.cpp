#include "failure_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "explanation.h"
#include "failure_report.h"
#include "fnv1a.h"
#include "options.h"
#include "report.h"
#include "shrinking.h"
#include "signal_watch.h"
#include "tool_support.h"

using namespace kit;

namespace stress {

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

size_t line_count(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
}

// The failure folder's name: what makes this run distinct, then a short hash of the command.
std::string folder_name(const Settings& s, int64_t test) {
    std::string name = s.program + "-seed-" + std::to_string(s.seed) + "-test-" + std::to_string(test);
    if (!s.input_file.empty()) {
        // The file's name as far as it is plain, so that the folder's name stays one plain word.
        std::string stem;
        for (char c : std::filesystem::path(s.input_file).stem().string())
            stem += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
        name = s.program + "-input-" + stem.substr(0, 40);
    }
    if (!s.kind.empty()) name += "-" + s.kind;
    if (s.size) name += std::string("-") + size_class_name(*s.size);
    std::string command;
    for (const std::string& w : s.command) command += w + '\0';
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08llx", static_cast<unsigned long long>(fnv1a(command) & 0xffffffffULL));
    return name + "-" + hash;
}

// Writes the files into a new folder under a temporary name, then renames it to the first free name of
// `name`, `name-2`, ...
std::optional<std::string> save_folder(const std::filesystem::path& out, const std::string& name, const Files& files,
                                       std::filesystem::path& saved) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) return "cannot create " + out.string() + ": " + ec.message();
    std::string temp = (out / ("." + name + ".XXXXXX")).string();
    if (!mkdtemp(temp.data())) return "cannot write in " + out.string() + ": " + std::strerror(errno);
    for (const auto& [file, text] : files)
        if (std::optional<std::string> error = write_file(std::filesystem::path(temp) / file, text)) {
            std::filesystem::remove_all(temp, ec);
            return error;
        }
    chmod(temp.c_str(), 0755);
    for (int n = 1; n <= 10000; ++n) {
        saved = out / (n == 1 ? name : name + "-" + std::to_string(n));
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, saved.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
        if (errno != EEXIST) break;
    }
    const int why = errno;
    std::filesystem::remove_all(temp, ec);
    return "cannot save in " + out.string() + ": " + std::strerror(why);
}

// Why our answer is what it is, for the case whose answers differ, with what the solution wrote beside it:
// trace.txt, and picture.svg where the case can be drawn.
void add_explanation(const Settings& s, const Outcome& best, Files& files) {
    std::unique_ptr<ParsedInput> shrunk = parsed(s, best.input, "input.txt");
    const std::vector<size_t> answer_lines = shrunk->answer_lines();
    const size_t wrong_case = case_of_token(answer_lines, best.verdict.first_wrong_token);
    size_t begin = 0;
    for (size_t c = 0; c < wrong_case; ++c) begin += answer_lines[c];
    // The case's answers, as far as the output's head holds them.
    std::vector<std::string> answers;
    for (std::string_view t : answer_tokens(best.run.out, begin, answer_lines.empty() ? 0 : answer_lines[wrong_case],
                                            best.check.whole))
        answers.push_back(shown_token(t));
    Explanation why = shrunk->explain(wrong_case + 1, true, &answers);
    if (why.status != 0) {
        const std::string refusal = why.error;
        why = shrunk->explain(wrong_case + 1, false, &answers);
        if (why.status == 0) why.trace += "(no picture: " + refusal + ")\n";
    }
    if (why.status == 0) {
        files.push_back({"trace.txt", why.trace});
        if (!why.svg.empty()) files.push_back({"picture.svg", why.svg});
    }
}

// When every test below the failure ran and its size class is above small, the smallest class that fails: the
// classes below it all passed.
std::string size_line(const Settings& s, const Outcome& first, const BelowFailure& below) {
    const SizeClass size = size_of(s, first.test);
    if (!below.all_ran || s.size || size == SizeClass::small) return "";
    // Without --size small tests come first and medium ones before the first max (size_of).
    return std::string("fails first at size ") + size_class_name(size) + "; every small " +
           (size == SizeClass::max ? "and medium " : "") + "test passed\n";
}

// A time-out's page: how long the run took of its limit, and the largest input of the kind that passed.
std::optional<TimeOut> time_out_note(const Settings& s, const Outcome& best, const BelowFailure& below) {
    if (best.verdict.kind != VerdictKind::time_out) return std::nullopt;
    TimeOut note{best.run.wall_seconds, limits_of(s, best.sanitized).timeout_seconds, ""};
    if (const std::optional<PassedTest>& p = below.largest_of_kind) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", p->seconds);
        note.largest_passed = test_name(s, p->test) + ", " + describe_size(p->size) + ", in " + seconds + " s";
    } else if (below.all_ran) {
        note.largest_passed = "none before it";
    }
    return note;
}

// The folder of the failure: lines are what was printed of it, verdict.txt.
void save_failure(const Settings& s, const Outcome& first, const Outcome& best, std::string lines,
                  const BelowFailure& below) {
    Files files{{"input.txt", best.input}, {"original.txt", first.input}, {"expected.txt", best.expected},
                {"got.txt", best.run.out}, {"stderr.txt", best.run.err}};
    add_explanation(s, best, files);
    // An output too large to keep: got.txt holds its head, and says so here.
    if (!best.check.whole)
        lines += "got.txt: the first " + std::to_string(best.run.out.size()) + " bytes of its output (" +
                 std::to_string(best.check.size - best.run.out.size()) + " after them not kept)\n";
    if (best.run.err_dropped > 0)
        lines += "stderr.txt: the last " + std::to_string(best.run.err.size()) + " bytes of its standard error (" +
                 std::to_string(best.run.err_dropped) + " before them dropped)\n";
    // The same on one page to open in a browser.
    std::vector<std::string> verdict_lines;
    for (size_t at = 0; at < lines.size();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        if (end > at && lines.compare(at, 8, "replay: ") != 0) verdict_lines.push_back(lines.substr(at, end - at));
        at = end + 1;
    }
    const std::optional<TimeOut> time_out = time_out_note(s, best, below);
    files.push_back({"report.html", failure_report(*s.problem, folder_name(s, first.test), verdict_lines,
                                                   replay_line(s, first.test), best.input, best.expected, best.run.out,
                                                   best.run.err, best.run.err_dropped, time_out ? &*time_out : nullptr,
                                                   &best.check)});
    files.push_back({"verdict.txt", lines});  // last, as the summary of the rest
    std::filesystem::path saved;
    if (std::optional<std::string> error = save_folder(s.out_dir, folder_name(s, first.test), files, saved))
        std::fprintf(stderr, "stress: the failure is not saved: %s\n", error->c_str());
    else
        print("saved in " + saved.string() + "/\n");
}

}  // namespace

ExitStatus report_failure(const Settings& s, const Outcome& found, const BelowFailure& below) {
    // Confirmed before anything is made of it: a failure that passes on one of its runs is said to be flaky.
    Outcome first = found;
    if (first.repeats.runs == 0) run_again(s, first);
    std::string head = test_name(s, first.test) + ": " + flaky_text(first.repeats) + verdict_text(confirmed(s, first)) +
                       "\n" + size_line(s, first, below);
    print(head);
    std::unique_ptr<ParsedInput> original = parsed(s, first.input, "original.txt");
    Outcome best = first;
    std::string lines = head;
    if (s.shrink && !stopping()) {
        Shrunk shrunk = shrink_failure(s, first, *original);
        best = std::move(shrunk.best);
        print(shrunk.summary);
        lines += shrunk.summary;
    } else if (s.shrink) {
        lines += "not shrunk: stopped by " + signal_name(SignalWatch::signal()) + "\n";
        print(lines.substr(head.size()));
    }
    const std::string replay = "replay: " + replay_line(s, first.test) + "\n";
    lines += replay;
    print(replay);
    save_failure(s, first, best, lines, below);
    if (line_count(best.input) <= 20) print("input:\n" + best.input);
    return ExitStatus::finding;
}

}  // namespace stress
