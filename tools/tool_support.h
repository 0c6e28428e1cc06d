// What every tool of the kit does alike: stop with one message line, read an input, write a file, find our
// programs, refuse a program name that is no problem's, quote a word for a shell.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "exit_status.h"
#include "problem.h"

// "TOOL: MESSAGE" on standard error after flushing standard output, then exit with status. Safe while other
// threads run: no static destructors run under them.
[[noreturn]] void stop(const char* tool, ExitStatus status, const std::string& message);

// The whole of path ("-": standard input) appended to text, read at the file's size into one buffer where it has
// one (a test's input is megabytes: no growing copies); on failure the reason, "cannot open FILE: WHY" or
// "cannot read FILE: WHY", never a short text taken as the whole.
[[nodiscard]] std::optional<std::string> read_input(const std::string& path, std::string& text);

// text into path, written under a temporary name in the same folder and renamed, so a reader sees the old file
// or the whole new one; on failure the reason, "cannot write FILE: WHY", and nothing left behind.
[[nodiscard]] std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& text);

// Path of our program PROGRAM: beside this tool (an installed bin/), or in the build tree
// (build/tools/../PROGRAM/PROGRAM). Empty when neither exists.
std::string our_program_path(const std::string& program);

// The problem named `name`, or stop(tool, usage, ...) with the one message every tool gives for an unknown name.
const Problem& problem_or_stop(const char* tool, const std::string& name);

// kind when it is one of problem's generator kinds, or stop(tool, usage, ...) with the message that lists them.
void kind_or_stop(const char* tool, const Problem& problem, const std::string& kind);

// word as a POSIX shell reads it back: as it is when plain, else in single quotes.
std::string shell_word(const std::string& word);

