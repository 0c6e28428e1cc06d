// What every tool of the kit does alike: stop with one message line, read an input, write a file, find our
// programs, and refuse a program name that is no problem's.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "problem.h"

// "TOOL: MESSAGE" on standard error after flushing standard output, then exit with status. Safe while other
// threads run: no static destructors run under them.
[[noreturn]] void stop(const char* tool, int status, const std::string& message);

// The whole of path ("-": standard input) into text; on failure the reason, "cannot read FILE: WHY".
[[nodiscard]] std::optional<std::string> read_input(const std::string& path, std::string& text);

// text into path, written under a temporary name in the same folder and renamed, so a reader sees the old file
// or the whole new one; on failure the reason, "cannot write FILE: WHY", and nothing left behind.
[[nodiscard]] std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& text);

// Path of our program PROGRAM: beside this tool (an installed bin/), or in the build tree
// (build/tools/../PROGRAM/PROGRAM). Empty when neither exists.
std::string our_program_path(const std::string& program);

// The problem named `name`, or stop(tool, 2, ...) with the one message every tool gives for an unknown name.
const Problem& problem_or_stop(const char* tool, const std::string& name);
