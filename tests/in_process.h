// Runs a program's entry function in this process on an input held in memory.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_entry.h"

struct InProcessResult {
    std::string out;
    std::string err;
    int status = -1;
};

inline InProcessResult run_in_process(FILE*& in_handle, FILE*& out_handle, FILE*& err_handle, int (*entry)(),
                                      const std::string& input) {
    InProcessResult r;
    FILE* in = reopen_bytes(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    char* out_buf = nullptr;
    size_t out_len = 0;
    char* err_buf = nullptr;
    size_t err_len = 0;
    FILE* out = open_memstream(&out_buf, &out_len);
    FILE* err = open_memstream(&err_buf, &err_len);
    in_handle = in;
    out_handle = out;
    err_handle = err;
    r.status = entry();
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    in_handle = stdin;
    out_handle = stdout;
    err_handle = stderr;
    r.out.assign(out_buf, out_len);
    r.err.assign(err_buf, err_len);
    std::free(out_buf);
    std::free(err_buf);
    return r;
}
