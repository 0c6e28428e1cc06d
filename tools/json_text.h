// JSON Lines as the tools write them for other programs (judge's and strength's --results), and read back
// where a tool takes its own results again (strength --merge): flat objects of strings, whole numbers, null,
// true and false, and arrays of whole numbers.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Printable ASCII as it is, every other byte as \xNN: a detail may quote an answer file from elsewhere.
std::string printable(const std::string& s);

// s as a JSON string of printable(s).
std::string json_string(const std::string& s);

// A file's name in JSON: well-formed UTF-8 as it is (quotes, backslashes and controls escaped), else as
// json_string shows it and, under key_bytes, its bytes in hex, so that two names never read the same.
std::string json_name(const std::string& key, const std::string& s);

struct JsonValue {
    enum class Kind { null, boolean, number, string, array };
    Kind kind = Kind::null;
    std::string text;              // a string's bytes, its escapes decoded
    long long number = 0;          // a number; a boolean as 0 or 1
    std::vector<long long> items;  // an array's numbers
};
using JsonObject = std::map<std::string, JsonValue>;

// The flat object that line holds (white space around its tokens allowed), or nothing: then column (from 1) and
// why say where and what is wrong. A key given twice, a nested object, a fraction or a number past 64 bits is
// refused. Linear in the line.
std::optional<JsonObject> read_flat_object(std::string_view line, size_t& column, std::string& why);

// The name json_name wrote under key: key_bytes decoded where there is one, else the string; nothing when key is
// no string or key_bytes is not hex.
std::optional<std::string> name_in(const JsonObject& object, const std::string& key);

}  // namespace kit
