// The kit's tools parse their command lines alike: --help prints the help and exits 0; a bad command line prints
// one line "TOOL: WHAT" and exits 2. Numbers are taken as text and checked here, never converted by CLI11:
// NaN, infinities, signs, exponents and values past their range are refused with one message form.
#pragma once
#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Parses argv[0..argc) into app, or ends the tool (0 for --help, 2 with CLI11's first line of refusal).
void parse_command_line(CLI::App& app, int argc, char** argv, const char* tool);

// The positional PROGRAM every tool takes first, one of the problems' names (the help lists them).
void add_program(CLI::App& app, std::string& program);

// A tool that runs a solution: everything after the first "--" is the solution's command line, into command,
// untouched by the option parser, which gets the count returned (argv[0..count)). Without a "--" (and no -h or
// --help before where it would be) the tool stops: "TOOL: missing `--` before the solution's command: USAGE".
int split_at_command(int argc, char** argv, const char* tool, const std::string& usage, std::vector<std::string>& command);

// Digits only, within 64 bits: no sign, exponent, base prefix or white space. Leading zeros are fine.
std::optional<uint64_t> whole_number(const std::string& text);
// A decimal without sign or exponent, as "2", "0.5" or ".5": never NaN, infinite or negative.
std::optional<double> decimal(const std::string& text);

// What an option takes, in the words of its refusal "TOOL: OPTION takes WORDS, not 'TEXT'"; with echo false the
// text given is left out (the form some tools have always printed).
struct Takes {
    std::string words;
    bool echo = true;
};
// "WHAT from LEAST to MOST"
Takes whole_range(const std::string& what, uint64_t least, uint64_t most);
// "UNIT above 0 up to MOST", or "UNIT from 0 up to MOST" when 0 itself is allowed.
Takes decimal_range(const std::string& unit, bool above_zero, double most);

// The refusal above, on standard error, and exit 2.
[[noreturn]] void refuse_option(const char* tool, const std::string& option, const std::string& text, const Takes& takes);
// text as a whole number in least..most, or the refusal.
uint64_t whole_option(const char* tool, const std::string& option, const std::string& text, uint64_t least,
                      uint64_t most, const Takes& takes);
// text as a decimal above 0 (or from 0) up to most, or the refusal.
double decimal_option(const char* tool, const std::string& option, const std::string& text, bool above_zero,
                      double most, const Takes& takes);
