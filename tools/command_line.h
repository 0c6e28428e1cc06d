// The kit's tools parse their command lines alike: --help prints the help and exits 0, a bad command line
// prints one line "TOOL: WHAT" and exits 2.
#pragma once
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void parse_command_line(CLI::App& app, int argc, char** argv, const char* tool) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        std::exit(0);
    } catch (const CLI::ParseError& e) {
        // CLI11 may add a second line ("Run with --help ..."); keep the promise of one.
        const std::string what = e.what();
        std::fprintf(stderr, "%s: %s\n", tool, what.substr(0, what.find('\n')).c_str());
        std::exit(2);
    }
}
