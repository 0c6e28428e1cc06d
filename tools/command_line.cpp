/*
 * Turns the words of a command line into checked values, or ends the tool with a one-line message.
 * A tool that runs a solution calls split_at_command first and hands the returned count to
 * parse_command_line as argc. whole_number and decimal only judge the form of a text; whole_option
 * and decimal_option add the range and turn either failure into the same refusal.
 */
#include "command_line.h"

#include <cstdio>
#include <cstdlib>

#include "exit_status.h"
#include "tool_support.h"

void parse_command_line(CLI::App& app, int argc, char** argv, const char* tool) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CLI11 derives CallForHelp from ParseError, so this handler must stay first; otherwise
        // --help would end as a usage error.
        std::fputs(app.help().c_str(), stdout);
        std::exit(exit_code(ExitStatus::ok));
    } catch (const CLI::ParseError& e) {
        // CLI11 may add a second line ("Run with --help ..."); keep the promise of one.
        const std::string what = e.what();
        stop(tool, ExitStatus::usage, what.substr(0, what.find('\n')));
    }
}

void add_program(CLI::App& app, std::string& program) {
    // The names serve only as help text. A wrong name passes the parser and is left to the tool,
    // as explain does with problem_or_stop.
    app.add_option("program", program, problem_names())->required();
}

int split_at_command(int argc, char** argv, const char* tool, const std::string& usage, std::vector<std::string>& command) {
    int options = 1;
    while (options < argc && std::string(argv[options]) != "--") ++options;
    // For "tool p -- ./a x" options is 2 and command gets ./a and x. Words are appended, so
    // command should come in empty; nothing after "--" leaves it so.
    for (int i = options + 1; i < argc; ++i) command.push_back(argv[i]);
    bool asks_help = false;
    // Looks only before "--", as a later -h belongs to the solution. With help asked and no "--",
    // argc is returned and the parser sees the request.
    for (int i = 1; i < options; ++i) asks_help = asks_help || std::string(argv[i]) == "-h" || std::string(argv[i]) == "--help";
    if (options >= argc && !asks_help) stop(tool, ExitStatus::usage, "missing `--` before the solution's command: " + usage);
    return options;
}

namespace {

bool digits_only(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

}  // namespace

std::optional<uint64_t> whole_number(const std::string& text) {
    if (!digits_only(text)) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        const auto d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, which would wrap around. At v = 1844674407370955161 a next
        // digit 5 gives exactly UINT64_MAX and passes, while 6 lowers the limit to ...160 and is
        // refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::optional<double> decimal(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // One side of the dot may be empty, so "5." and ".5" pass but "" and "." do not. A second dot
    // lands in fraction and fails the digit test.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if ((!whole.empty() && !digits_only(whole)) || (!fraction.empty() && !digits_only(fraction))) return std::nullopt;
    // Past 30 digits no range of ours is met, and strtod would only round.
    if (whole.size() > 30) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

Takes whole_range(const std::string& what, uint64_t least, uint64_t most) {
    return {what + " from " + std::to_string(least) + " to " + std::to_string(most)};
}

Takes decimal_range(const std::string& unit, bool above_zero, double most) {
    return {unit + (above_zero ? " above 0" : " from 0") + " up to " + number_text(most)};
}

void refuse_option(const char* tool, const std::string& option, const std::string& text, const Takes& takes) {
    stop(tool, ExitStatus::usage, option + " takes " + takes.words + (takes.echo ? ", not '" + text + "'" : ""));
}

uint64_t whole_option(const char* tool, const std::string& option, const std::string& text, uint64_t least,
                      uint64_t most, const Takes& takes) {
    const std::optional<uint64_t> v = whole_number(text);
    // The empty result is tested first, so *v is read only when there is a number; refuse_option
    // does not return.
    if (!v || *v < least || *v > most) refuse_option(tool, option, text, takes);
    return *v;
}

double decimal_option(const char* tool, const std::string& option, const std::string& text, bool above_zero,
                      double most, const Takes& takes) {
    const std::optional<double> v = decimal(text);
    if (!v || (above_zero ? *v <= 0 : *v < 0) || *v > most) refuse_option(tool, option, text, takes);
    return *v;
}
