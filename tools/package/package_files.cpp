/*
 * Carries a whole package between memory, where it is relative paths with their bytes, and a
 * folder or a zip on disk. Both readers charge files against the same bounds through take() and
 * record what they refuse in LeftOut, while a returned string means the read itself failed. Their
 * shorter overloads turn the first refusal into an error. Both writers build under a temporary
 * name beside the target and rename it into place, so a failed write leaves no half-made package
 * there. inspect_out() tells whether a folder may be replaced and has to be asked before
 * write_tree(), which does not ask it.
 */
#include "package_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "tool_support.h"

namespace fs = std::filesystem;

// inspect_out() looks for this text at the start of the first line of problem.yaml. If it changes,
// packages written with the earlier text count as foreign.
const std::string PACKAGE_MARK = "# written by package ";

namespace {

// Rounds down to whole MiB: 1572864 bytes (1.5 MiB) prints as "1 MiB".
std::string mib(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Whether one more file of `size` bytes keeps a package within its bounds: yes, skip it (above the bound on a
// file), or stop (the package is past its bounds), with the reason in left_out.
enum class Take { yes, skip, stop };
// A file above the bound for one file is skipped before it is counted, so it uses up nothing of
// the package's total. The file that crosses the total or the count sets left.stopped, which the
// loops of both readers test.
Take take(LeftOut& left, uint64_t& total, size_t& count, const std::string& path, uint64_t size) {
    if (size > MAX_PACKAGE_FILE_BYTES) {
        left.entries.push_back({path, std::to_string(size) + " bytes, above the " + mib(MAX_PACKAGE_FILE_BYTES) +
                                          " a file of a package may hold: left out"});
        return Take::skip;
    }
    total += size;
    if (++count > MAX_PACKAGE_FILES || total > MAX_PACKAGE_BYTES) {
        left.entries.push_back({path, "past the bounds of a package (" + mib(MAX_PACKAGE_BYTES) + ", " +
                                          std::to_string(MAX_PACKAGE_FILES) + " files): not read further"});
        left.stopped = true;
        return Take::stop;
    }
    return Take::yes;
}

// At most limit + 1 bytes of fd into text: one more than the limit says that the file grew past it.
std::optional<std::string> read_at_most(int fd, uint64_t limit, std::string& text) {
    char buffer[1 << 16];
    for (;;) {
        // Never asks for more than is left of limit + 1. With a limit of 100000 the first full
        // read takes 65536 bytes, the next asks for 34465, and then want is 0. The subtraction
        // needs text to hold no more than limit + 1 bytes on entry; the caller passes an empty
        // string.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, limit + 1 - text.size()));
        if (want == 0) return std::nullopt;
        const ssize_t got = read(fd, buffer, want);
        // A signal that interrupts the read is no error: the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string(std::strerror(errno));
        if (got == 0) return std::nullopt;
        text.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

// Returns the reason a path is refused, or "" when there is none. The test is on whole path parts,
// so "a/../b" is refused although it would stay inside, while "a..b" passes.
std::string unsafe_path(const std::string& path) {
    if (path.empty()) return "an empty name";
    if (path.front() == '/') return "an absolute path";
    for (const auto& part : fs::path(path))
        if (part == "..") return "a path through ..";
    return "";
}

std::optional<std::string> read_tree(const fs::path& dir, PackageFiles& files, LeftOut& left) {
    std::error_code ec;
    // Resolved through all links, so that the resolved target of a link can be compared with it
    // part by part.
    const fs::path top = fs::canonical(dir, ec);
    if (ec) return "cannot read " + dir.string() + ": " + ec.message();
    uint64_t total = 0;
    size_t count = 0;
    // The folders to read: the package, then each folder a link inside it leads to, read under the link's own
    // path. Every file taken counts against the bounds, so links that lead round in a ring end there at the latest.
    std::vector<std::pair<fs::path, fs::path>> folders{{dir, ""}};  // on disk, as the package names it
    for (size_t next = 0; next < folders.size() && !left.stopped; ++next) {
        // Taken as a copy, not a reference: a link found below appends to folders, which may move
        // its elements while this folder is still being walked.
        const auto [folder, named] = folders[next];
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            // Looks at the entry itself without following a link, as the iterator does too: it
            // does not descend into linked folders. That leaves each link to the checks below.
            const fs::file_status st = it->symlink_status(ec);
            if (ec) break;
            if (fs::is_directory(st)) continue;
            // The path under which the package names the file. If the link data/alias leads to
            // data/secret, the file 1.in found there gets the name data/alias/1.in.
            const std::string rel = (named / it->path().lexically_relative(folder)).string();
            fs::path file = it->path();
            if (fs::is_symlink(st)) {
                // The format allows links inside the package: each is read as the file or folder it leads to.
                std::error_code link;
                const fs::path target = fs::canonical(file, link);
                if (link) {
                    left.entries.push_back({rel, "a symbolic link that loops or leads nowhere (" + link.message() + ")"});
                    continue;
                }
                // With the package at /p, a target /p/data/a becomes data/a and stays, while /q/a
                // becomes ../q/a and is refused.
                const fs::path inside = target.lexically_relative(top);
                if (inside.empty() || *inside.begin() == "..") {
                    left.entries.push_back({rel, "a symbolic link that leads out of the package: not followed"});
                    continue;
                }
                if (fs::is_directory(target, link)) {
                    // A link to a folder that holds the link itself would hold itself again and again.
                    const fs::path from = fs::canonical(file.parent_path(), link).lexically_relative(target);
                    // The link's own folder seen from the target: for /p/a/b/loop leading to /p/a
                    // it is "b", so the target holds the link and is refused. For /p/x/l leading
                    // to /p/a it is "../x", and the folder is queued.
                    if (!link && (from.empty() || *from.begin() != "..")) {
                        left.entries.push_back({rel, "a symbolic link to a folder that holds it: not followed"});
                        continue;
                    }
                    folders.push_back({target, rel});
                    continue;
                }
                if (!fs::is_regular_file(target, link)) {
                    left.entries.push_back({rel, "a symbolic link to no regular file or folder: not followed"});
                    continue;
                }
                file = target;
            } else if (!fs::is_regular_file(st)) {
                left.entries.push_back({rel, "not a regular file (a FIFO, socket or device): not read"});
                continue;
            }
            // Opened without waiting and checked again, so that a file swapped for a FIFO meanwhile cannot hang it.
            const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
            struct stat opened {};
            // Asks the open descriptor, not the path, so the kind and size seen here belong to the
            // very file that is read next.
            if (fd < 0 || fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                if (fd >= 0) close(fd);
                left.entries.push_back({rel, "cannot be read as a regular file"});
                continue;
            }
            const Take t = take(left, total, count, rel, static_cast<uint64_t>(opened.st_size));
            std::string bytes;
            std::optional<std::string> error;
            // The size charged above was the one at opening. The read has its own limit because
            // the file may grow in the meantime.
            if (t == Take::yes) error = read_at_most(fd, MAX_PACKAGE_FILE_BYTES, bytes);
            close(fd);
            // Leaves only the walk of this folder; left.stopped then ends the loop over the
            // remaining folders.
            if (t == Take::stop) break;
            if (t == Take::skip) continue;
            if (error) return "cannot read " + rel + ": " + *error;
            if (bytes.size() > MAX_PACKAGE_FILE_BYTES) {
                left.entries.push_back({rel, "grew past the " + mib(MAX_PACKAGE_FILE_BYTES) + " a file of a package may hold: left out"});
                continue;
            }
            files[rel] = std::move(bytes);
        }
        // Also reached when the folder could not be opened at all: the iterator's constructor sets
        // ec and the loop body never runs.
        if (ec) return "cannot read " + folder.string() + ": " + ec.message();
    }
    return std::nullopt;
}

// For callers that need the package complete: one file left out is already an error, and only the
// first is named. files may be partly filled by then.
std::optional<std::string> read_tree(const fs::path& dir, PackageFiles& files) {
    LeftOut left;
    if (std::optional<std::string> error = read_tree(dir, files, left)) return error;
    if (!left.entries.empty()) return left.entries[0].first + ": " + left.entries[0].second;
    return std::nullopt;
}

std::optional<std::string> write_zip(const fs::path& zip_path, const PackageFiles& files) {
    std::string temp = (zip_path.parent_path() / ("." + zip_path.filename().string() + ".XXXXXX")).string();
    if (zip_path.parent_path().empty()) temp = "." + zip_path.filename().string() + ".XXXXXX";
    // Creates the file under a unique name, readable by its owner alone, which is why the mode is
    // widened before the rename. The descriptor is not needed, since libzip opens the file by
    // name.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "cannot write " + zip_path.string() + ": " + std::strerror(errno);
    close(fd);
    int error = 0;
    zip_t* z = zip_open(temp.c_str(), ZIP_TRUNCATE, &error);
    std::string fault;
    if (!z) fault = "cannot write " + zip_path.string();
    // A fixed time for every entry (1980-01-01, the zip format's first day), so the same files give the same bytes.
    const time_t fixed = 315532800;
    for (auto it = files.begin(); z && fault.empty() && it != files.end(); ++it) {
        // The 0 means that libzip neither copies nor frees the bytes. It reads them in
        // zip_close(), so files must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(z, it->second.data(), it->second.size(), 0);
        const zip_int64_t index = source ? zip_file_add(z, it->first.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns the source only once zip_file_add() has succeeded; after a failure
            // it is still ours to free.
            if (source) zip_source_free(source);
            fault = "cannot add " + it->first + " to " + zip_path.string() + ": " + zip_strerror(z);
            break;
        }
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), fixed, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        // External attributes: a regular file, rw-r--r-- (or rwxr-xr-x for a script), made on Unix.
        const bool script = it->second.rfind("#!", 0) == 0;
        // The upper 16 bits hold the Unix mode: 0100644 is 0x81A4, stored as 0x81A40000.
        // read_zip() shifts the same bits back to learn an entry's kind.
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>((S_IFREG | (script ? 0755 : 0644)) << 16));
    }
    // The archive is really written here, so a full disk shows up at this call. When it fails, z
    // stays open and has to be discarded.
    if (z && fault.empty() && zip_close(z) != 0) fault = "cannot write " + zip_path.string() + ": " + zip_strerror(z);
    if (z && !fault.empty()) zip_discard(z);
    if (fault.empty() && chmod(temp.c_str(), 0644) == 0 && std::rename(temp.c_str(), zip_path.c_str()) == 0)
        return std::nullopt;
    if (fault.empty()) fault = "cannot write " + zip_path.string() + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return fault;
}

// Works in two passes: the first picks entries by name, kind and stated size, the second unpacks
// those picked. Entries refused singly go to left, but a picked entry that cannot be unpacked in
// full fails the whole read.
std::optional<std::string> read_zip(const fs::path& zip_path, PackageFiles& files, LeftOut& left) {
    int error = 0;
    zip_t* z = zip_open(zip_path.c_str(), ZIP_RDONLY, &error);
    if (!z) return "cannot read " + zip_path.string() + " as a zip";
    const zip_int64_t count = zip_get_num_entries(z, 0);
    // Every entry's name, kind and size first: nothing of a zip past the bounds is read at all.
    struct Entry {
        zip_uint64_t index;
        std::string name;
        zip_uint64_t size;
    };
    std::vector<Entry> wanted;
    std::set<std::string> names;
    uint64_t total = 0;
    size_t files_seen = 0;
    for (zip_int64_t i = 0; i < count && !left.stopped; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
            left.entries.push_back({"entry " + std::to_string(i + 1), "cannot be read: left out"});
            continue;
        }
        const std::string name = st.name;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        const bool unix_made = zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX;
        // Stays 0 when the entry was not made on Unix or carries no file type; such an entry is
        // judged by its name alone.
        const mode_t kind = unix_made ? (attributes >> 16) & S_IFMT : 0;
        // Has to come before the test of the last character below, because it also refuses the
        // empty name, on which back() is not allowed.
        if (const std::string why = unsafe_path(name); !why.empty()) {
            left.entries.push_back({name, why + ", which would lead out of the package's folder: left out"});
            continue;
        }
        if (kind == S_IFLNK) {
            left.entries.push_back({name, "a symbolic link: left out (links in a zip are not unpacked)"});
            continue;
        }
        if (name.back() == '/') continue;  // a folder: made as its files need it
        if (kind != 0 && kind != S_IFREG) {
            left.entries.push_back({name, "neither a file nor a folder: left out"});
            continue;
        }
        // The first entry of a name wins, even if take() then leaves it out for its size.
        if (!names.insert(name).second) {
            left.entries.push_back({name, "a second entry of this name: left out"});
            continue;
        }
        const Take t = take(left, total, files_seen, name, st.size);
        if (t == Take::yes) wanted.push_back({index, name, st.size});
    }
    // Runs not even once if the first pass stopped at the bounds.
    for (size_t k = 0; k < wanted.size() && !left.stopped; ++k) {
        const Entry& e = wanted[k];
        zip_file_t* f = zip_fopen_index(z, e.index, 0);
        // The stated size comes from the zip, but take() has already held it to the bound on one
        // file, which limits this allocation.
        std::string bytes(static_cast<size_t>(e.size), '\0');
        char past = 0;
        const bool read = f && zip_fread(f, bytes.data(), e.size) == static_cast<zip_int64_t>(e.size);
        // An entry that unpacks to more than its stated size is cut there and refused.
        const bool longer = read && e.size > 0 && zip_fread(f, &past, 1) > 0;
        if (f) zip_fclose(f);
        if (!read) {
            zip_discard(z);
            return "cannot read " + e.name + " in " + zip_path.string();
        }
        if (longer) {
            left.entries.push_back({e.name, "unpacks to more than the size its entry states: left out"});
            continue;
        }
        files[e.name] = std::move(bytes);
    }
    zip_discard(z);
    return std::nullopt;
}

std::optional<std::string> read_zip(const fs::path& zip_path, PackageFiles& files) {
    LeftOut left;
    if (std::optional<std::string> error = read_zip(zip_path, files, left)) return error;
    if (!left.entries.empty()) return left.entries[0].first + ": " + left.entries[0].second;
    return std::nullopt;
}

// Goes by the name alone and minds upper and lower case: "A.IN" is not text here.
bool is_text_file(const std::string& path) {
    const fs::path p(path);
    const std::string ext = p.extension().string();
    for (const char* e : {".in", ".ans", ".yaml", ".md", ".tex", ".c", ".cpp", ".cc", ".h", ".hpp", ".py", ".txt",
                          ".desc", ".hint", ".sh", ".ini", ".timelimit"})
        if (ext == e) return true;
    // A name that is nothing but a dot and a word has no extension for std::filesystem, so
    // ".timelimit" is not caught by the list above and is compared as a whole name.
    return p.filename() == "build" || p.filename() == "run" || p.filename() == ".timelimit";
}

// Returns the first fault found, or "" for none. An empty file has none, and the early return also
// keeps back() at the end off an empty string.
std::string text_fault(const std::string& s) {
    if (s.empty()) return "";
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) return "starts with a byte-order mark";
    int64_t line = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\r') return "line " + std::to_string(line) + " ends in CR LF, not LF";
        if (c == '\n') ++line;
        if (c < 0x80) continue;
        // The length of a UTF-8 sequence from its first byte, then its continuation bytes; no overlong forms.
        const size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A sequence cut off by the end of the text fails here, before its missing bytes would be
        // looked at.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len == 3) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            // After E0 a second byte below A0 would be an overlong form; after ED one from A0 up
            // would encode a surrogate (U+D800 to U+DFFF).
            ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        }
        if (ok && len == 4) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            // After F0 a second byte below 90 would be overlong; after F4 one from 90 up would
            // pass U+10FFFF, the last code point.
            ok = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (!ok) return "line " + std::to_string(line) + " is not UTF-8";
        // The loop's own ++i does the last step: for "≤" (E2 89 A4) i moves by 2 here and by 1
        // there.
        i += len - 1;
    }
    if (s.back() != '\n') return "has no final newline";
    return "";
}

OutFolder inspect_out(const fs::path& out, std::string& foreign) {
    std::error_code ec;
    // Looks at the link itself, so a link that leads nowhere counts as present and ends up foreign
    // rather than fresh.
    if (!fs::exists(fs::symlink_status(out, ec))) return OutFolder::fresh;
    if (!fs::is_directory(out, ec)) {
        foreign = out.filename().string();
        return OutFolder::foreign;
    }
    if (fs::is_empty(out, ec)) return OutFolder::fresh;
    // If problem.yaml is missing, first stays empty, the mark does not match and the folder is
    // foreign.
    std::ifstream yaml(out / "problem.yaml");
    std::string first;
    std::getline(yaml, first);
    if (first.rfind(PACKAGE_MARK, 0) == 0) return OutFolder::ours;
    // Names one entry as an example for the message; which one depends on the order the directory
    // gives.
    for (const auto& entry : fs::directory_iterator(out, ec)) {
        foreign = entry.path().filename().string();
        break;
    }
    return OutFolder::foreign;
}

std::optional<std::string> write_tree(const fs::path& out, const PackageFiles& files) {
    // All paths are checked before anything is created, so a refused one leaves the disk
    // untouched.
    for (const auto& [path, bytes] : files)
        if (const std::string why = unsafe_path(path); !why.empty()) return "cannot write " + path + ": " + why;
    std::error_code ec;
    fs::create_directories(out.parent_path(), ec);
    // Beside out and not in a general temporary folder, because a rename works only within one
    // file system.
    std::string temp = (out.parent_path() / ("." + out.filename().string() + ".package-XXXXXX")).string();
    if (!mkdtemp(temp.data())) return "cannot create a folder beside " + out.string() + ": " + std::strerror(errno);
    // mkdtemp() makes the folder for its owner alone; as the finished package it should be
    // readable by others.
    chmod(temp.c_str(), 0755);
    for (const auto& [path, bytes] : files) {
        const fs::path p = fs::path(temp) / path;
        fs::create_directories(p.parent_path(), ec);
        std::optional<std::string> error = write_file(p, bytes);
        if (!error && bytes.rfind("#!", 0) == 0) chmod(p.c_str(), 0755);
        if (error) {
            fs::remove_all(temp, ec);
            return error;
        }
    }
    const bool exists = fs::exists(fs::symlink_status(out, ec));
    if (!exists || fs::is_empty(out, ec)) {
        if (exists) fs::remove(out, ec);
        if (std::rename(temp.c_str(), out.c_str()) == 0) return std::nullopt;
    } else if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) {
        fs::remove_all(temp, ec);  // now the earlier package
        return std::nullopt;
    } else {
        // Without the exchange (some file systems): the old package steps aside, then the new one comes in.
        const std::string aside = temp + ".old";
        if (std::rename(out.c_str(), aside.c_str()) == 0) {
            if (std::rename(temp.c_str(), out.c_str()) == 0) {
                fs::remove_all(aside, ec);
                return std::nullopt;
            }
            // The new package could not come in, so the old one goes back to its place.
            std::rename(aside.c_str(), out.c_str());
        }
    }
    // Saved before remove_all(), whose own system calls may overwrite errno.
    const std::string why = std::strerror(errno);
    fs::remove_all(temp, ec);
    return "cannot move the new package to " + out.string() + ": " + why;
}
