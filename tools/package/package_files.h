// A package as files: paths relative to its root with their bytes, sorted by path. Read from a folder or a zip,
// written to a folder (whole, under a temporary name, then moved into place) or to a zip (fixed times and order).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using PackageFiles = std::map<std::string, std::string>;

// What a package may hold, checked before a byte of it is kept or written: each file and all of them together
// (a zip that unpacks to gigabytes is refused by its entries' sizes), and how many files.
inline constexpr uint64_t MAX_PACKAGE_FILE_BYTES = 256ull << 20;
inline constexpr uint64_t MAX_PACKAGE_BYTES = 1ull << 30;
inline constexpr size_t MAX_PACKAGE_FILES = 100000;

// What a package holds that is not taken into PackageFiles, each with why: a zip entry whose name would leave
// the package's folder or that is a link, a file above MAX_PACKAGE_FILE_BYTES, a link that loops or leads out of
// the folder, a FIFO or device. `stopped`: the package is above MAX_PACKAGE_BYTES or MAX_PACKAGE_FILES, and
// nothing after the bound was read.
struct LeftOut {
    std::vector<std::pair<std::string, std::string>> entries;  // path as the package names it, why
    bool stopped = false;
};

// Why a path from a package cannot be written under a folder (absolute, or holding ".." or an empty name), or "".
std::string unsafe_path(const std::string& path);

// Every regular file under dir, a link followed where it leads to a regular file inside dir, within the bounds
// above; what is left out is said in left_out. An error only when dir cannot be read.
[[nodiscard]] std::optional<std::string> read_tree(const std::filesystem::path& dir, PackageFiles& files, LeftOut& left_out);
// The same, where anything left out is the reason the tree cannot be read.
[[nodiscard]] std::optional<std::string> read_tree(const std::filesystem::path& dir, PackageFiles& files);

// The files as a zip at `zip`, written under a temporary name and renamed: stored in path order, each with
// the same fixed time, so the same files give the same bytes.
[[nodiscard]] std::optional<std::string> write_zip(const std::filesystem::path& zip, const PackageFiles& files);

// The regular files of a zip, every entry's name, kind and size checked before any is read; what is left out is
// said in left_out. An error only when the file cannot be read as a zip. Costs the unpacked bytes kept.
[[nodiscard]] std::optional<std::string> read_zip(const std::filesystem::path& zip, PackageFiles& files, LeftOut& left_out);
// The same, where anything left out is the reason the zip cannot be read.
[[nodiscard]] std::optional<std::string> read_zip(const std::filesystem::path& zip, PackageFiles& files);

// Whether a file is text by the format's rules (sources, data, YAML, statements); pictures and PDFs are not.
bool is_text_file(const std::string& path);

// "" when bytes are UTF-8 without a byte-order mark, with LF line ends only and a final newline (an empty
// file is fine), else what is wrong first.
std::string text_fault(const std::string& bytes);

// The first line of every problem.yaml that package writes: what it recognises as its own package.
extern const std::string PACKAGE_MARK;

// What the folder `out` holds, as `package` treats it: nothing (missing or empty), a package it wrote, or
// something else (its name in `foreign`).
enum class OutFolder { fresh, ours, foreign };
OutFolder inspect_out(const std::filesystem::path& out, std::string& foreign);

// files into a fresh folder beside `out` (a path that unsafe_path refuses is an error before anything is written), then into place: over a missing or empty folder by a rename, over
// another by exchanging the two and removing the old one.
[[nodiscard]] std::optional<std::string> write_tree(const std::filesystem::path& out, const PackageFiles& files);
