/*
 * Gathers the tests of a folder, holds their files open while they are used, and stages the report
 * folder. tests_in lists the tests in natural order and keeps an unusable one with its reason in
 * refused, so that one bad file does not end the tool. HeldFile::open comes before read,
 * read_validated and again, which all work on its descriptor; mark_of later tells whether the name
 * still leads to the same unchanged file. ReportFolder builds pages in a temporary folder, which
 * commit puts in place and discard removes. Faults of a whole folder end the tool through die.
 */
#include "judge_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tool_support.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void die(const std::string& message, const char* tool = "judge") {
    stop(tool, ExitStatus::usage, message);
}

// "2" before "10": runs of digits compare by value, the rest byte by byte; equal values by their spelling.
bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // Leading zeros are skipped but the last digit stays, so "000" counts as "0". Without
            // zeros the longer run is the larger number and equal lengths compare as text: "10"
            // against "9" is 2 digits to 1. Nothing is converted, so no run of digits can
            // overflow.
            size_t zi = i;
            size_t zj = j;
            while (zi + 1 < ei && a[zi] == '0') ++zi;
            while (zj + 1 < ej && b[zj] == '0') ++zj;
            if (ei - zi != ej - zj) return ei - zi < ej - zj;
            const int c = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            // Unsigned, so that bytes above 127 sort after ASCII whether or not char is signed.
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    // Reached when only leading zeros differ, as in "01" and "1": the spelling decides, so that
    // different names never tie in the sort.
    return a < b;
}

// Why path cannot be read as a test's file, or "" when it can. stat, never open: a FIFO would block.
std::string unusable(const fs::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "cannot open " + path.string() + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return path.filename().string() + ": not a regular file";
    return "";
}

// Whether entry is a page folder of judge's: a folder that holds report.html and nothing else.
bool page_folder(const fs::directory_entry& entry) {
    std::error_code ec;
    // is_directory follows links, hence the second test: a link to a folder is no page folder.
    if (!entry.is_directory(ec) || entry.is_symlink(ec)) return false;
    size_t n = 0;
    for (fs::directory_iterator it(entry.path(), ec), end; !ec && it != end; it.increment(ec))
        if (++n > 1 || it->path().filename() != "report.html") return false;
    return !ec && n == 1;
}

}  // namespace

std::vector<Test> tests_in(const std::string& dir, const char* tool) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    if (!fs::exists(st)) die("no such folder " + dir, tool);
    if (!fs::is_directory(st)) die(dir + " is not a folder", tool);
    std::vector<Test> tests;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= 3 || !file.ends_with(".in")) continue;
        Test t{file.substr(0, file.size() - 3), it->path(), {}, unusable(it->path())};
        fs::path answer = it->path();
        answer.replace_extension(".ans");
        struct stat link {};
        // lstat, so that a dangling link still counts as an answer: the test is then refused, not
        // judged as if it had no NAME.ans.
        if (lstat(answer.c_str(), &link) == 0) {
            t.answer = answer;
            if (t.refused.empty()) t.refused = unusable(answer);
        }
        tests.push_back(std::move(t));
    }
    // A failed increment also ends the loop, so a listing cut short is told from a complete one
    // only here.
    if (ec) die("cannot read " + dir + ": " + ec.message(), tool);
    if (tests.empty()) die("no NAME.in in " + dir, tool);
    std::sort(tests.begin(), tests.end(), [](const Test& a, const Test& b) { return natural_less(a.name, b.name); });
    return tests;
}

std::optional<FileMark> mark_of(const fs::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileMark{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

HeldFile::~HeldFile() {
    if (fd_ >= 0) close(fd_);
}

std::optional<std::string> HeldFile::open(const fs::path& path) {
    path_ = path;
    // With O_NONBLOCK a FIFO opens at once instead of waiting for a writer; fstat then checks the
    // very file opened, whatever its name leads to by now.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return "cannot open " + path.string() + ": " + std::strerror(errno);
    struct stat st {};
    if (fstat(fd_, &st) != 0) return "cannot open " + path.string() + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return path.filename().string() + ": not a regular file";
    mark_ = FileMark{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return std::nullopt;
}

std::optional<std::string> HeldFile::read(std::string& text) const {
    return read_open_input(fd_, path_.string(), text);
}

ValidatedInput HeldFile::read_validated(const Problem& problem, std::string& text) const {
    return ::read_validated(problem, fd_, path_.string(), path_.string(), text);
}

// Opening this path gives a fresh read position on the held file, even if its name was replaced.
// It works only while this object lives, and in a process that still has the descriptor, which
// O_CLOEXEC closes at exec.
std::string HeldFile::again() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}

ReportFolder::ReportFolder(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    // Through a link to a folder, the folder itself is replaced.
    out_ = fs::weakly_canonical(fs::absolute(path), ec);
    if (ec) die("cannot use " + path + ": " + ec.message());
    // A trailing slash leaves an empty file name: "out/" becomes "out", whose name the temporary
    // folder needs below.
    if (out_.filename().empty()) out_ = out_.parent_path();
    const fs::file_status st = fs::status(out_, ec);
    if (fs::exists(st) && !fs::is_directory(st)) die(path + " exists and is not a folder");
    if (fs::exists(st)) {
        // Its own: nothing but the page folders of an earlier run.
        std::vector<std::string> foreign;
        for (fs::directory_iterator it(out_, ec), end; !ec && it != end; it.increment(ec))
            if (!page_folder(*it)) foreign.push_back(it->path().filename().string());
        if (ec) die("cannot read " + path + ": " + ec.message());
        std::sort(foreign.begin(), foreign.end());
        if (!foreign.empty())
            die(path + " holds " + foreign.front() + (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : "") +
                ", which judge did not write");
    }
    fs::create_directories(out_.parent_path(), ec);
    std::string temp = (out_.parent_path() / ("." + out_.filename().string() + ".judge-XXXXXX")).string();
    if (!mkdtemp(temp.data())) die("cannot make the report folder beside " + path + ": " + std::strerror(errno));
    temp_ = temp;
    // mkdtemp gives access to the owner alone; the finished report is to be readable by others
    // too.
    chmod(temp_.c_str(), 0755);
}

std::optional<std::string> ReportFolder::commit() {
    // Empty when no report was asked for: commit and discard then do nothing.
    if (temp_.empty()) return std::nullopt;
    std::optional<std::string> error = replace_folder(temp_, out_);
    if (error) discard();
    return error;
}

void ReportFolder::discard() const {
    std::error_code ec;
    if (!temp_.empty()) fs::remove_all(temp_, ec);
}
