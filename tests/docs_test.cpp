// The examples of README.md and docs/*.md are what the tools print. Every fenced block whose first line starts
// with `$ ` is run, each `$ ` line as a shell command in one scratch folder per page, where `build` is this build
// tree; the lines under a command are its output (standard output and standard error together), compared as
// shown. An HTML comment right before the block may prepare the folder and name what varies from run to run:
//
//   <!-- example
//   setup: cp build/tests/planted_exitorder_no_tie mine
//   varies: [0-9]+\.[0-9] s
//   -->
//
// `setup:` lines run before the block's commands and must succeed. Each `varies:` regex (ECMAScript) is taken
// out of every line of the output shown and of the output got; a line that it empties is dropped from both.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

using namespace kit;

namespace {

namespace fs = std::filesystem;

const fs::path ROOT = fs::path(EXAMPLES_DIR).parent_path();

struct Command {
    size_t line;  // 1-based, in the page
    std::string text;
    std::vector<std::string> shown;
};

struct Example {
    size_t line;  // of the opening fence
    std::vector<std::string> setup;
    std::vector<std::regex> varies;
    std::vector<Command> commands;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool starts_with(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// The pages: README.md and every docs/*.md, in a fixed order.
std::vector<fs::path> pages() {
    std::vector<fs::path> found{ROOT / "README.md"};
    for (const auto& entry : fs::directory_iterator(ROOT / "docs"))
        if (entry.path().extension() == ".md") found.push_back(entry.path());
    std::sort(found.begin() + 1, found.end());
    return found;
}

// The examples of one page; a marker that stands before no example is a fault of the page.
std::vector<Example> examples_of(const std::string& text, std::vector<std::string>& faults) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<Example> found;
    std::vector<std::string> marker;  // the lines of the last `<!-- example` comment, while no other line came
    bool have_marker = false;
    size_t marker_line = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "<!-- example") {
            marker.clear();
            have_marker = true;
            marker_line = i + 1;
            for (++i; i < lines.size() && lines[i] != "-->"; ++i) marker.push_back(lines[i]);
            continue;
        }
        if (!starts_with(lines[i], "```")) {
            if (have_marker && !lines[i].empty()) faults.push_back("line " + std::to_string(marker_line) + ": a marker before no example");
            if (!lines[i].empty()) have_marker = false;
            continue;
        }
        Example ex;
        ex.line = i + 1;
        for (++i; i < lines.size() && !starts_with(lines[i], "```"); ++i) {
            if (starts_with(lines[i], "$ "))
                ex.commands.push_back({i + 1, lines[i].substr(2), {}});
            else if (!ex.commands.empty())
                ex.commands.back().shown.push_back(lines[i]);
            else
                break;  // not an example: skip to its closing fence
        }
        while (i < lines.size() && !starts_with(lines[i], "```")) ++i;
        if (have_marker) {
            for (const std::string& m : marker) {
                if (starts_with(m, "setup: ")) {
                    ex.setup.push_back(m.substr(7));
                } else if (starts_with(m, "varies: ")) {
                    try {
                        ex.varies.emplace_back(m.substr(8));
                    } catch (const std::regex_error& e) {
                        faults.push_back("line " + std::to_string(marker_line) + ": " + e.what() + ": " + m);
                    }
                } else {
                    faults.push_back("line " + std::to_string(marker_line) + ": not setup: or varies: " + m);
                }
            }
            if (ex.commands.empty()) faults.push_back("line " + std::to_string(marker_line) + ": a marker before no example");
        }
        have_marker = false;
        if (!ex.commands.empty()) found.push_back(std::move(ex));
    }
    return found;
}

// The lines as compared: what varies taken out, the lines it empties dropped, trailing blanks cut (a page
// cannot show them).
std::string compared(const std::vector<std::string>& lines, const std::vector<std::regex>& varies) {
    std::string text;
    for (std::string line : lines) {
        const bool was_empty = line.empty();
        for (const std::regex& re : varies) line = std::regex_replace(line, re, "");
        line.erase(line.find_last_not_of(" \t") + 1);
        if (line.empty() && !was_empty) continue;
        text += line + "\n";
    }
    return text;
}

ProcessResult shell(const fs::path& dir, const std::string& command) {
    ProcessOptions options;
    options.args = {"-c", "cd '" + dir.string() + "' && exec 2>&1 && " + command};
    options.timeout_seconds = 600;
    return run_process("/bin/sh", "", options);
}

TEST(Docs, EveryExampleIsWhatItPrints) {
    size_t examples = 0;
    for (const fs::path& page : pages()) {
        const std::string name = fs::relative(page, ROOT).string();
        std::vector<std::string> faults;
        const std::vector<Example> found = examples_of(slurp(page), faults);
        for (const std::string& fault : faults) ADD_FAILURE() << name << ": " << fault;
        if (found.empty()) continue;
        ScratchDir dir;
        fs::create_directory_symlink(BUILD_DIR, dir.path / "build");
        for (const Example& ex : found) {
            ++examples;
            for (const std::string& setup : ex.setup) {
                const ProcessResult r = shell(dir.path, setup);
                ASSERT_EQ(r.status, 0) << name << ":" << ex.line << ": setup failed: " << setup << "\n" << r.out;
            }
            for (const Command& c : ex.commands) {
                SCOPED_TRACE(name + ":" + std::to_string(c.line) + ": $ " + c.text);
                const ProcessResult r = shell(dir.path, c.text);
                ASSERT_TRUE(r.end != RunEnd::not_started && r.end != RunEnd::timed_out) << r.start_error;
                EXPECT_EQ(compared(lines_of(r.out), ex.varies), compared(c.shown, ex.varies)) << "got, as printed:\n" << r.out;
            }
        }
    }
    EXPECT_GT(examples, 0u) << "no example found under " << ROOT;
}

// Every link of a page to a file of the project (a picture, another page) finds it.
TEST(Docs, LinksFindTheirFiles) {
    static const std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    for (const fs::path& page : pages()) {
        const std::string text = slurp(page);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            const fs::path target = page.parent_path() / (*it)[1].str();
            EXPECT_TRUE(fs::exists(target)) << fs::relative(page, ROOT).string() << " links to " << (*it)[1] << ", which is not there";
        }
    }
}

}  // namespace
