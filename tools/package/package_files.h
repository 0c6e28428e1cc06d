// A package as files: paths relative to its root with their bytes, sorted by path. Read from a folder or a zip,
// written to a folder (whole, under a temporary name, then moved into place) or to a zip (fixed times and order).
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

using PackageFiles = std::map<std::string, std::string>;

// Every regular file under dir; a link, FIFO or device is the reason it cannot be read.
[[nodiscard]] std::optional<std::string> read_tree(const std::filesystem::path& dir, PackageFiles& files);

// The files as a zip at `zip`, written under a temporary name and renamed: stored in path order, each with
// the same fixed time, so the same files give the same bytes.
[[nodiscard]] std::optional<std::string> write_zip(const std::filesystem::path& zip, const PackageFiles& files);

// The regular files of a zip.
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

// files into a fresh folder beside `out`, then into place: over a missing or empty folder by a rename, over
// another by exchanging the two and removing the old one.
[[nodiscard]] std::optional<std::string> write_tree(const std::filesystem::path& out, const PackageFiles& files);
