// Runs a program's entry function on bytes held in memory, as the fuzz targets and the corpus replay do.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A read-only stream over the bytes; fmemopen refuses a size of 0, so empty input reads a
// one-byte buffer whose byte is already taken.
inline FILE* reopen_bytes(const uint8_t* data, size_t size) {
    static char empty[1];
    FILE* f = size == 0 ? fmemopen(empty, 1, "r") : fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (size == 0 && f) std::fgetc(f);
    return f;
}

struct EntryRun {
    int status = -1;
    std::string out;
    std::string err;  // kept only when asked for
};

inline EntryRun run_entry_on_bytes(FILE*& in_handle, FILE*& out_handle, FILE*& err_handle, int (*entry)(),
                                   const uint8_t* data, size_t size, bool keep_err = false) {
    static FILE* discard = std::fopen("/dev/null", "w");
    EntryRun run;
    char* out_buf = nullptr;
    size_t out_len = 0;
    char* err_buf = nullptr;
    size_t err_len = 0;
    FILE* in = reopen_bytes(data, size);
    FILE* out = open_memstream(&out_buf, &out_len);
    FILE* err = keep_err ? open_memstream(&err_buf, &err_len) : discard;
    if (!in || !out || !err) std::abort();
    in_handle = in;
    out_handle = out;
    err_handle = err;
    run.status = entry();
    std::fclose(in);
    std::fclose(out);
    if (keep_err) std::fclose(err);
    in_handle = stdin;
    out_handle = stdout;
    err_handle = stderr;
    run.out.assign(out_buf, out_len);
    std::free(out_buf);
    if (keep_err) {
        run.err.assign(err_buf, err_len);
        std::free(err_buf);
    }
    return run;
}

// What standard error must hold after a run: nothing on exit 0, one line "PROGRAM: error: ..." on exit 1.
// Returns "" when it does, else what is wrong.
inline std::string error_stream_fault(const EntryRun& run, const std::string& program) {
    if (run.status == 0) return run.err.empty() ? "" : "exit 0 with standard error: " + run.err;
    const std::string head = program + ": error: ";
    bool one_line = !run.err.empty() && run.err.find('\n') == run.err.size() - 1;
    if (run.err.compare(0, head.size(), head) != 0 || !one_line) return "exit 1 without one error line: " + run.err;
    return "";
}
