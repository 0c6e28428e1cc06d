// Runs a program's entry function on bytes held in memory, as the fuzz targets and the corpus replay do.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// A program's entry function: it reads its cases from the first stream, answers on the second, errors on the third.
using Entry = int (*)(FILE* in, FILE* out, FILE* err);

inline EntryRun run_entry_on_bytes(Entry entry, const uint8_t* data, size_t size, bool keep_err = false) {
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
    run.status = entry(in, out, err);
    std::fclose(in);
    std::fclose(out);
    if (keep_err) std::fclose(err);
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

// True when the bytes hold nothing but white space, so that no case count can be read.
inline bool only_white_space(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (!std::isspace(data[i])) return false;
    return true;
}

// The answer lines of one case that was read completely.
struct CaseAnswers {
    size_t lines;
    std::string text;  // the lines themselves, or empty when the case is too large for the brute force
};

// What a run must give, from reading the input the way the program reads it: the answers of every complete
// case, in order, then exit 0 if every announced case was read, else exit 1 naming the case that broke off.
struct ExpectedRun {
    std::vector<CaseAnswers> cases;
    bool all_read = true;
    bool count_failed = false;  // the case count itself could not be read
};

// Returns "" when the run gave what `want` says (lines of unchecked cases may hold anything), else what is wrong.
inline std::string run_fault(const EntryRun& run, const ExpectedRun& want, const std::string& program) {
    if (std::string fault = error_stream_fault(run, program); !fault.empty()) return fault;
    const std::string broke_off = want.count_failed ? "the case count" : "case " + std::to_string(want.cases.size() + 1);
    if (run.status != (want.all_read ? 0 : 1))
        return want.all_read ? "exit " + std::to_string(run.status) + " though every case was read"
                             : "exit " + std::to_string(run.status) + " though " + broke_off + " broke off";
    if (run.status == 1) {
        const std::string head = program + ": error: " + (want.count_failed ? "" : broke_off + ": ");
        const std::string tail = "the case count\n";
        bool names_it = run.err.compare(0, head.size(), head) == 0 &&
                        (!want.count_failed || (run.err.size() >= tail.size() &&
                                                run.err.compare(run.err.size() - tail.size(), tail.size(), tail) == 0));
        if (!names_it) return "the error line does not name " + broke_off + ": " + run.err;
    }
    size_t at = 0;
    for (size_t c = 0; c < want.cases.size(); ++c) {
        size_t start = at;
        for (size_t line = 0; line < want.cases[c].lines; ++line) {
            size_t nl = run.out.find('\n', at);
            if (nl == std::string::npos) return "case " + std::to_string(c + 1) + " is missing answers";
            at = nl + 1;
        }
        const std::string& text = want.cases[c].text;
        if (!text.empty() && run.out.compare(start, at - start, text) != 0)
            return "case " + std::to_string(c + 1) + ": answered\n" + run.out.substr(start, at - start) +
                   "the brute force says\n" + text;
    }
    if (at != run.out.size()) return "output past the answers of the complete cases: " + run.out.substr(at);
    return "";
}
