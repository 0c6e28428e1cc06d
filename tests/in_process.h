// Runs a program's entry function in this process on an input held in memory, keeping its error output.
#pragma once
#include <string>

#include "run_entry.h"

inline EntryRun run_in_process(Entry entry, const std::string& input) {
    return run_entry_on_bytes(entry, reinterpret_cast<const uint8_t*>(input.data()), input.size(), true);
}
