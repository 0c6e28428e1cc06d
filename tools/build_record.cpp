/*
 * Turns what a compiler read into a text record and later tells whether that record still holds.
 * After a build, rule_prerequisites takes the file names out of the make rule, record captures
 * each file's stat and digest, and manifest_text writes them one file a line. On a lookup
 * read_manifest parses that text back and dependency_holds checks each entry against the disk. The
 * writer and the reader must change together, as they share the field order, the path escapes and
 * the head line.
 */
#include "build_record.h"

#include <nettle/sha2.h>
#include <sys/stat.h>

#include <sstream>

#include "tool_support.h"

namespace fs = std::filesystem;

namespace {

// A change to a file at most this long before a build's start may have come after the compiler read it: a file's
// change time is taken from a clock that ticks every few milliseconds.
constexpr long long recent_ns = 20'000'000;
// Compared whole by read_manifest, so changing this text makes manifests already written
// unreadable.
constexpr const char* manifest_head = "batch-kit build manifest 1";

long long ns_of(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool same_stat(const Dependency& d, const struct stat& st) {
    return d.size == static_cast<long long>(st.st_size) && d.mtime == ns_of(st.st_mtim) &&
           d.ctime == ns_of(st.st_ctim) && d.ino == st.st_ino && d.dev == st.st_dev;
}

// Keeps an entry on one line whatever its path holds. The backslash is doubled too, so that a real
// backslash followed by n doesn't come back as a newline.
std::string escaped_path(const std::string& path) {
    std::string out;
    for (char c : path) out += c == '\\' ? std::string("\\\\") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::string unescaped_path(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    std::string text;
    for (uint8_t b : digest) {
        static const char digits[] = "0123456789abcdef";
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

bool dependency_holds(const Dependency& d) {
    // Comes before the stat comparison, which could match and accept a file whose digest was never
    // settled.
    if (d.sha == "-") return false;
    struct stat st {};
    if (stat(d.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (same_stat(d, st)) return true;
    std::string bytes;
    // A file touched or rewritten with the same bytes still holds; one that can't be read does
    // not.
    return !read_input(d.path, bytes) && sha256_hex(bytes) == d.sha;
}

Dependency record(const std::string& path, long long start_ns, const std::string& before) {
    Dependency d;
    d.path = path;
    d.sha = "-";
    struct stat st {};
    std::string bytes;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || read_input(path, bytes)) return d;
    d.size = static_cast<long long>(st.st_size);
    d.mtime = ns_of(st.st_mtim);
    d.ctime = ns_of(st.st_ctim);
    d.ino = st.st_ino;
    d.dev = st.st_dev;
    const std::string sha = sha256_hex(bytes);
    // Without an earlier digest only the change time can vouch for the bytes: for a start at
    // 1,000,000,000 ns it must be below 980,000,000. Otherwise the digest stays "-" and later
    // lookups fail on this file.
    if (before.empty() ? d.ctime < start_ns - recent_ns : sha == before) d.sha = sha;
    return d;
}

// The path goes last because it may hold spaces; the digest is "-" rather than empty because the
// fields are split at white space.
std::string manifest_text(const Manifest& m) {
    std::string text = std::string(manifest_head) + '\n' + (m.refused ? "refused" : "program " + m.program_sha) + '\n';
    for (const Dependency& d : m.files)
        text += "file " + std::to_string(d.size) + ' ' + std::to_string(d.mtime) + ' ' + std::to_string(d.ctime) +
                ' ' + std::to_string(d.ino) + ' ' + std::to_string(d.dev) + ' ' + d.sha + ' ' + escaped_path(d.path) +
                '\n';
    return text;
}

// Appends to m.files and may leave m partly filled when it returns false, so pass a fresh
// Manifest. A record without files is refused.
bool read_manifest(const fs::path& path, Manifest& m) {
    std::string text;
    if (read_input(path.string(), text)) return false;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != manifest_head || !std::getline(in, line)) return false;
    if (line == "refused") {
        m.refused = true;
    } else if (line.rfind("program ", 0) == 0) {
        m.program_sha = line.substr(8);
    } else {
        return false;
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        Dependency d;
        // The get() takes just the one separating space, so a path that itself begins with spaces
        // survives.
        if (!(fields >> word >> d.size >> d.mtime >> d.ctime >> d.ino >> d.dev >> d.sha) || word != "file" ||
            fields.get() != ' ')
            return false;
        std::getline(fields, word);
        d.path = unescaped_path(word);
        m.files.push_back(std::move(d));
    }
    return !m.files.empty();
}

std::vector<std::string> rule_prerequisites(const std::string& rule) {
    std::vector<std::string> words;
    std::string word;
    bool target = true;
    auto end_word = [&] {
        if (!word.empty() && !target) words.push_back(fs::absolute(word).lexically_normal().string());
        word.clear();
    };
    for (size_t i = 0; i < rule.size(); ++i) {
        const char c = rule[i];
        const char next = i + 1 < rule.size() ? rule[i + 1] : '\0';
        if (c == '\\' && (next == ' ' || next == '\t' || next == '#' || next == '\\')) {
            word += next;
            ++i;
        } else if (c == '\\' && next == '\n') {
            end_word();
            ++i;
        } else if (c == '$' && next == '$') {
            word += '$';
            // Only a colon before a space, newline or the end closes the target, so "x:y.o: z.h"
            // has the target "x:y.o". Later colons are part of a name.
            ++i;
        } else if (target && c == ':' && (next == ' ' || next == '\n' || next == '\0')) {
            word.clear();
            target = false;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            end_word();
        } else {
            word += c;
        }
    }
    // Keeps the last name when the rule doesn't end in a newline.
    end_word();
    return words;
}

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return ns_of(t);
}
