// judge's files: the tests of a folder, each found or refused by what it is, and the report folder, written
// beside DIR and put in its place whole.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tool_support.h"

struct Test {
    std::string name;  // NAME of NAME.in
    std::filesystem::path input;
    std::filesystem::path answer;  // NAME.ans, empty when there is none
    std::string refused;           // why it cannot be judged at all (not a regular file, ...); empty when it can
};

// Every NAME.in of dir in natural order ("2" before "10"), whatever it is: one that is no regular file, or whose
// NAME.ans is none, carries why in refused. Stops the tool (judge, or the one named) with status 2 for a folder
// it cannot use.
std::vector<Test> tests_in(const std::string& dir, const char* tool = "judge");

// What identifies a file's content for a run: it changed when one of these did.
struct FileMark {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileMark& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// path's mark now; empty when it cannot be stat'ed.
std::optional<FileMark> mark_of(const std::filesystem::path& path);

// A test's file, opened once (without blocking: a FIFO would) and checked by what was opened, so that what is
// checked is what is read and run, whatever the name comes to stand for meanwhile.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    // Holds path's file: nothing, or why not ("cannot open PATH: WHY", "NAME: not a regular file"). Once.
    std::optional<std::string> open(const std::filesystem::path& path);
    // The whole file appended to text, or why not. Moves this descriptor's offset only.
    std::optional<std::string> read(std::string& text) const;
    // read_validated (tool_support.h) of the whole file, from its start.
    ValidatedInput read_validated(const Problem& problem, std::string& text) const;
    // A path that opens this very file again with an offset of its own: a run's standard input.
    std::string again() const;
    // Its mark when it was opened.
    const FileMark& mark() const { return mark_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    FileMark mark_;
};

// --report DIR: the pages go into a folder beside DIR, which replaces DIR whole at the end, so no page of an
// earlier run stays. A DIR that holds anything but page folders (NAME/report.html) is refused up front.
class ReportFolder {
public:
    // Nothing when path is empty; stops the tool with status 2 for a DIR it will not replace.
    explicit ReportFolder(const std::string& path);
    bool wanted() const { return !temp_.empty(); }
    // The folder the pages go into now.
    const std::filesystem::path& pages() const { return temp_; }
    // The pages in DIR's place; on failure why.
    std::optional<std::string> commit();
    // The pages gone, DIR as it was. Safe from the signal watcher (no allocation of consequence).
    void discard() const;

private:
    std::filesystem::path out_;
    std::filesystem::path temp_;
};
