// Runs a program's entry function in this process on an input held in memory, keeping its error output.
#pragma once
#include <string>

#include "run_entry.h"

inline EntryRun run_in_process(FILE*& in_handle, FILE*& out_handle, FILE*& err_handle, int (*entry)(),
                               const std::string& input) {
    return run_entry_on_bytes(in_handle, out_handle, err_handle, entry,
                              reinterpret_cast<const uint8_t*>(input.data()), input.size(), true);
}
