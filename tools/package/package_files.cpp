/*
 * Moves a package between memory and disk. The common form is the map from relative path to bytes:
 * read_tree and read_zip fill it, write_tree and write_zip take it. Those four return nothing on
 * success and the reason as text on failure, and a failed read can leave the map partly filled.
 * Both writers build the result under a temporary name beside the target and move it there last,
 * so a failure while building leaves the target as it was. inspect_out and text_fault judge what
 * is already there.
 */
#include "package_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tool_support.h"

namespace fs = std::filesystem;

// inspect_out compares this as a prefix, so the rest of the line may vary. With another text here,
// packages written earlier would count as foreign.
const std::string PACKAGE_MARK = "# written by package ";

std::optional<std::string> read_tree(const fs::path& dir, PackageFiles& files) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status does not follow links, so a link, even one to a folder, fails the
        // regular-file test below instead of being read through.
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_directory(st)) continue;
        const std::string rel = fs::relative(it->path(), dir).string();
        if (!fs::is_regular_file(st)) return rel + " is not a regular file";
        std::ifstream f(it->path(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        // Inserting an empty buffer sets the fail bit of s, not of f. An empty file is therefore
        // kept as an empty string, while one that did not open is reported.
        if (!f) return "cannot read " + rel;
        files[rel] = s.str();
    }
    if (ec) return "cannot read " + dir.string() + ": " + ec.message();
    return std::nullopt;
}

std::optional<std::string> write_zip(const fs::path& zip_path, const PackageFiles& files) {
    std::string temp = (zip_path.parent_path() / ("." + zip_path.filename().string() + ".XXXXXX")).string();
    if (zip_path.parent_path().empty()) temp = "." + zip_path.filename().string() + ".XXXXXX";
    // mkstemp reserves a unique name in the target's folder, which keeps the final rename within
    // one file system. The descriptor is not needed, because libzip opens the file by name.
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
        // The last argument 0 leaves the bytes owned by the map. libzip reads them only in
        // zip_close, so files must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(z, it->second.data(), it->second.size(), 0);
        const zip_int64_t index = source ? zip_file_add(z, it->first.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // Once zip_file_add succeeds the archive owns the source; after a failure it is still ours
        // to free.
        if (index < 0) {
            if (source) zip_source_free(source);
            fault = "cannot add " + it->first + " to " + zip_path.string() + ": " + zip_strerror(z);
            break;
        }
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), fixed, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        // External attributes: a regular file, rw-r--r-- (or rwxr-xr-x for a script), made on Unix.
        const bool script = it->second.rfind("#!", 0) == 0;
        // The Unix mode sits in the upper 16 bits: a plain file is octal 100644, or 0x81A4, stored
        // as 0x81A40000. The map carries no modes, so a leading "#!" decides which files are
        // executable.
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>((S_IFREG | (script ? 0755 : 0644)) << 16));
    }
    // The archive is really written here, so a full disk shows up at this call. A failed zip_close
    // leaves z open, and the discard below frees it.
    if (z && fault.empty() && zip_close(z) != 0) fault = "cannot write " + zip_path.string() + ": " + zip_strerror(z);
    if (z && !fault.empty()) zip_discard(z);
    // mkstemp creates the file readable by its owner only, so the mode is widened before the file
    // appears under its final name.
    if (fault.empty() && chmod(temp.c_str(), 0644) == 0 && std::rename(temp.c_str(), zip_path.c_str()) == 0)
        return std::nullopt;
    if (fault.empty()) fault = "cannot write " + zip_path.string() + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return fault;
}

std::optional<std::string> read_zip(const fs::path& zip_path, PackageFiles& files) {
    int error = 0;
    zip_t* z = zip_open(zip_path.c_str(), ZIP_RDONLY, &error);
    if (!z) return "cannot read " + zip_path.string() + " as a zip";
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        const std::string name = st.name;
        // Folder entries end in a slash and carry no bytes; the paths of the files imply them.
        if (!name.empty() && name.back() == '/') continue;
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        std::string bytes(static_cast<size_t>(st.size), '\0');
        // A read shorter than the size the entry states counts as a failure, so no truncated file
        // enters the map.
        if (!f || zip_fread(f, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size)) {
            if (f) zip_fclose(f);
            zip_discard(z);
            return "cannot read " + name + " in " + zip_path.string();
        }
        zip_fclose(f);
        files[name] = std::move(bytes);
    }
    zip_discard(z);
    return std::nullopt;
}

bool is_text_file(const std::string& path) {
    const fs::path p(path);
    const std::string ext = p.extension().string();
    for (const char* e : {".in", ".ans", ".yaml", ".md", ".tex", ".c", ".cpp", ".cc", ".h", ".hpp", ".py", ".txt",
                          ".desc", ".hint", ".sh", ".ini", ".timelimit"})
        if (ext == e) return true;
    // These names have no extension. A leading dot does not start one either, so a file called
    // just ".timelimit" misses the list above and is matched by its name.
    return p.filename() == "build" || p.filename() == "run" || p.filename() == ".timelimit";
}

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
        // A sequence cut off by the end of the string fails here, before any byte past the end is
        // looked at.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // The second byte has a narrower range after two lead bytes. E0 9F BF would spell U+07FF,
        // which fits in two bytes, and ED A0 80 would spell the surrogate U+D800; both are
        // refused.
        if (ok && len == 3) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        }
        // Likewise F0 below 90 would be an overlong form, and F4 from 90 on would lie past
        // U+10FFFF, the last code point.
        if (ok && len == 4) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (!ok) return "line " + std::to_string(line) + " is not UTF-8";
        // The loop's own ++i steps over the remaining byte of the sequence.
        i += len - 1;
    }
    if (s.back() != '\n') return "has no final newline";
    return "";
}

OutFolder inspect_out(const fs::path& out, std::string& foreign) {
    std::error_code ec;
    // symlink_status also sees a link whose target is missing. Such a link is not fresh: the
    // folder test below, which follows links, then makes it foreign.
    if (!fs::exists(fs::symlink_status(out, ec))) return OutFolder::fresh;
    if (!fs::is_directory(out, ec)) {
        foreign = out.filename().string();
        return OutFolder::foreign;
    }
    if (fs::is_empty(out, ec)) return OutFolder::fresh;
    std::ifstream yaml(out / "problem.yaml");
    std::string first;
    std::getline(yaml, first);
    if (first.rfind(PACKAGE_MARK, 0) == 0) return OutFolder::ours;
    // One entry is enough as an example for the message; directory order is unspecified, so it may
    // be any of them.
    for (const auto& entry : fs::directory_iterator(out, ec)) {
        foreign = entry.path().filename().string();
        break;
    }
    return OutFolder::foreign;
}

std::optional<std::string> write_tree(const fs::path& out, const PackageFiles& files) {
    std::error_code ec;
    fs::create_directories(out.parent_path(), ec);
    // Beside out rather than in the system's temporary folder, because rename cannot cross file
    // systems.
    std::string temp = (out.parent_path() / ("." + out.filename().string() + ".package-XXXXXX")).string();
    if (!mkdtemp(temp.data())) return "cannot create a folder beside " + out.string() + ": " + std::strerror(errno);
    // mkdtemp creates the folder for its owner only; a package should be readable by others.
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
    const std::string why = std::strerror(errno);
    fs::remove_all(temp, ec);
    return "cannot move the new package to " + out.string() + ": " + why;
}
