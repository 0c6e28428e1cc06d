#include "check_package.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <unordered_map>

#include <yaml-cpp/yaml.h>

#include "check_runs.h"
#include "escape.h"
#include "programs.h"
#include "package_files.h"
#include "tool_support.h"
#include "verdict.h"

using namespace kit;

namespace fs = std::filesystem;

namespace {

// The place a line is about, escaped: a package's names are hostile bytes like any other.
std::string place(const std::string& prefix, const std::string& where) {
    return terminal_text(where.empty() && !prefix.empty() ? prefix.substr(0, prefix.size() - 1) : prefix + where);
}

}  // namespace

void Findings::fault(const std::string& where, const std::string& what) {
    std::printf("%s: %s\n", place(prefix, where).c_str(), what.c_str());
    ++faults;
}

void Findings::warn(const std::string& where, const std::string& what) {
    std::printf("%s: warning: %s\n", place(prefix, where).c_str(), what.c_str());
    ++warnings;
}

namespace {

const std::set<std::string> KEYS_2025{"problem_format_version", "type", "name", "uuid", "version", "credits",
                                      "source", "license", "rights_owner", "embargo_until", "limits", "keywords",
                                      "languages", "allow_file_writing", "constants"};
const std::set<std::string> KEYS_LEGACY{"problem_format_version", "type", "name", "uuid", "author", "source",
                                        "source_url", "license", "rights_owner", "limits", "validation",
                                        "validator_flags", "grading", "keywords"};
const std::set<std::string> LIMITS_2025{"time_limit", "time_multipliers", "time_resolution", "memory", "output", "code",
                                        "compilation_time", "compilation_memory", "validation_time",
                                        "validation_memory", "validation_output", "validation_passes"};
const std::set<std::string> LIMITS_LEGACY{"time_multiplier", "time_safety_margin", "memory", "output", "code",
                                          "compilation_time", "compilation_memory", "validation_time",
                                          "validation_memory", "validation_output"};

// The most a limit may be here: a run's time and its time-out must stay finite, and what a run writes is kept in
// memory. Past the most, a time or factor is a fault; an output or memory is held to the most, with a warning.
constexpr double MOST_SECONDS = 3600;
constexpr double MOST_FACTOR = 100;
constexpr double MOST_MEMORY_MIB = 1 << 20;
constexpr double MOST_OUTPUT_MIB = 1024;

// A map key as text, or "" with a fault where it is no plain string (a sequence or a map as a key).
std::string key_of(const YAML::Node& key, const std::string& of, Findings& f) {
    if (key.IsScalar()) return key.Scalar();
    f.fault("problem.yaml", "a key of " + of + " that is not a string");
    return "";
}

// A finite number above 0 and up to `most` at node[key] (node a map), or a fault; `value` keeps its default when
// the key is absent. `held`: above `most` the value is held to it, with a warning, instead of a fault.
void read_positive(const YAML::Node& node, const std::string& key, double& value, Findings& f, double most,
                   bool held = false, const std::string& of = "limits") {
    if (!node || !node.IsMap() || !node[key]) return;
    const std::string name = of + "." + key;
    double v = NAN;
    try {
        v = node[key].as<double>();
    } catch (const YAML::Exception&) {
    }
    if (!std::isfinite(v) || !(v > 0) || (v > most && !held)) {
        std::ostringstream range;
        range << most;
        f.fault("problem.yaml", name + " is not a positive number (finite, up to " + range.str() + ")");
        return;
    }
    if (v > most) {
        std::ostringstream o;
        o << name << " is " << v << ": runs here are held to " << most << ", the most this check keeps";
        f.warn("problem.yaml", o.str());
        v = most;
    }
    value = v;
}

void check_problem_yaml(const YAML::Node& yaml, Rules& rules, Findings& f) {
    const std::set<std::string>& keys = rules.legacy ? KEYS_LEGACY : KEYS_2025;
    for (const auto& kv : yaml) {
        const std::string key = key_of(kv.first, "problem.yaml", f);
        if (key.empty()) continue;
        if (!keys.count(key)) {
            if (rules.legacy) f.warn("problem.yaml", "a key the legacy format does not define: " + terminal_text(key));
            else f.fault("problem.yaml", "a key the format does not define: " + terminal_text(key));
        }
    }
    const YAML::Node name = yaml["name"];
    if (name && name.IsScalar()) {
        rules.name_languages = {"en"};
    } else if (name && name.IsMap()) {
        for (const auto& kv : name)
            if (const std::string language = key_of(kv.first, "name", f); !language.empty()) rules.name_languages.insert(language);
    } else if (name || !rules.legacy) {
        f.fault("problem.yaml", name ? "name is neither a string nor a map of languages" : "no name");
    }
    static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    const YAML::Node id = yaml["uuid"];
    if (!id && !rules.legacy) f.fault("problem.yaml", "no uuid");
    else if (id && (!id.IsScalar() || !std::regex_match(id.as<std::string>(), uuid)))
        f.fault("problem.yaml", "uuid is not an RFC 4122 UUID");
    if (yaml["type"] && (!yaml["type"].IsScalar() || yaml["type"].as<std::string>() != "pass-fail"))
        f.warn("problem.yaml", "a problem type other than pass-fail is not checked");
    const YAML::Node limits = yaml["limits"];
    if (limits && !limits.IsMap()) {
        f.fault("problem.yaml", "limits is not a map");
    } else if (limits) {
        for (const auto& kv : limits) {
            const std::string key = key_of(kv.first, "limits", f);
            if (!key.empty() && !(rules.legacy ? LIMITS_LEGACY : LIMITS_2025).count(key))
                f.fault("problem.yaml", "a key of limits the format does not define: " + terminal_text(key));
        }
        double time_limit = 0;
        read_positive(limits, "time_limit", time_limit, f, MOST_SECONDS);
        if (time_limit > 0) rules.time_limit = time_limit;
        read_positive(limits, "memory", rules.memory_mib, f, MOST_MEMORY_MIB, true);
        read_positive(limits, "output", rules.output_mib, f, MOST_OUTPUT_MIB, true);
        read_positive(limits, "time_resolution", rules.resolution, f, MOST_SECONDS);
        read_positive(limits, "validation_time", rules.validation_seconds, f, MOST_SECONDS);
        read_positive(limits, "validation_memory", rules.validation_memory_mib, f, MOST_MEMORY_MIB, true);
        read_positive(limits, "validation_output", rules.validation_output_mib, f, MOST_OUTPUT_MIB, true);
        if (rules.legacy) {
            read_positive(limits, "time_multiplier", rules.ac_factor, f, MOST_FACTOR);
            read_positive(limits, "time_safety_margin", rules.tle_factor, f, MOST_FACTOR);
        } else if (const YAML::Node multipliers = limits["time_multipliers"]; multipliers && !multipliers.IsMap()) {
            f.fault("problem.yaml", "limits.time_multipliers is not a map");
        } else if (multipliers) {
            for (const auto& kv : multipliers) key_of(kv.first, "limits.time_multipliers", f);
            read_positive(multipliers, "ac_to_time_limit", rules.ac_factor, f, MOST_FACTOR, false, "limits.time_multipliers");
            read_positive(multipliers, "time_limit_to_tle", rules.tle_factor, f, MOST_FACTOR, false, "limits.time_multipliers");
        }
    }
    if (rules.legacy && yaml["validator_flags"] && yaml["validator_flags"].IsScalar())
        rules.output_flags = split_words(yaml["validator_flags"].as<std::string>());
    if (rules.legacy && yaml["validation"] && yaml["validation"].IsScalar()) {
        const std::string v = yaml["validation"].as<std::string>();
        rules.custom_output = v.rfind("custom", 0) == 0;
        if (v != "default" && !rules.custom_output) f.fault("problem.yaml", "validation is neither default nor custom");
        if (v.find("interactive") != std::string::npos) f.warn("problem.yaml", "an interactive problem is not checked");
    }
}

void check_statements(const PackageFiles& files, Rules& rules, Findings& f) {
    static const std::regex modern("statement/problem\\.([a-z]{2,3}(-[A-Za-z0-9]+)?)\\.(md|tex|pdf)");
    // A legacy statement without a language code (problem.tex, problem.pdf) is English, as the format has it.
    static const std::regex legacy("problem_statement/problem\\.(([a-z]{2,3}(-[A-Za-z0-9]+)?)\\.)?(tex|pdf)");
    std::set<std::string> languages;
    for (const auto& [path, bytes] : files) {
        std::smatch m;
        if (!std::regex_match(path, m, rules.legacy ? legacy : modern)) continue;
        languages.insert(!rules.legacy ? m[1].str() : m[2].matched ? m[2].str() : "en");
        if (rules.legacy && m[4] == "tex" && bytes.find("\\problemname{") == std::string::npos)
            f.fault(path, "holds no \\problemname{...}");
    }
    // The judge shows data/sample after the statement: a sample written into it too is shown twice. A sample of
    // one short line could be any text of the statement, so only one of two lines or more is looked for.
    for (const auto& [path, bytes] : files) {
        std::smatch m;
        if (!std::regex_match(path, m, rules.legacy ? legacy : modern) || m[rules.legacy ? 4 : 3] == "pdf") continue;
        for (const auto& [sample, input] : files) {
            if (sample.rfind("data/sample/", 0) != 0 || !sample.ends_with(".in")) continue;
            if (std::count(input.begin(), input.end(), '\n') >= 2 && bytes.find(input) != std::string::npos) {
                f.warn(path, "holds the sample " + sample + ", which the judge shows after the statement: it is shown twice");
                break;
            }
        }
    }
    if (languages.empty())
        f.fault(rules.legacy ? "problem_statement" : "statement",
                rules.legacy ? "no problem.LANG.tex (or problem.tex, .pdf)" : "no problem.LANG.md, .tex or .pdf");
    else if (!rules.legacy && !rules.name_languages.empty() && languages != rules.name_languages)
        f.fault("statement", "the statements' languages are not the languages of name in problem.yaml");
}

void check_files(const PackageFiles& files, const Rules& rules, Findings& f) {
    // One leading character and up to 254 more make 255 at most, and the first may be neither a
    // dot nor a hyphen. That is why the legacy .timelimit needs its exception below.
    static const std::regex allowed("[a-zA-Z0-9_][a-zA-Z0-9_.-]{0,254}");
    for (const auto& [path, bytes] : files) {
        for (const auto& part : fs::path(path)) {
            const std::string s = part.string();
            if (!std::regex_match(s, allowed) && !(path == ".timelimit" && rules.legacy)) {
                f.fault(path, "a name the format does not allow: " + shown_token(s));
                // One bad part is enough, so a path gets at most one fault for its name.
                break;
            }
        }
        // An input meant to be refused may be refused for its bytes.
        if (!is_text_file(path) || path.rfind("data/invalid_", 0) == 0) continue;
        const std::string fault = text_fault(bytes);
        if (!fault.empty()) f.fault(path, fault);
    }
}

std::vector<std::string> words_of(const YAML::Node& node) {
    if (!node) return {};
    // A string is split at white space, while the items of a list stay whole: "a b" gives two
    // words as a string but one as a list item.
    if (node.IsScalar()) return split_words(node.as<std::string>());
    std::vector<std::string> words;
    if (node.IsSequence())
        for (const auto& item : node) words.push_back(item.as<std::string>());
    // A node that is neither string nor list, such as a map, gives no words and no fault.
    return words;
}

// The settings of a test folder, from its test_group.yaml (2025-09) or testdata.yaml (legacy), over its parent's.
Settings settings_of(const PackageFiles& files, const std::string& dir, Settings inherited, const Rules& rules,
                     Findings& f) {
    const std::string file = dir + (rules.legacy ? "/testdata.yaml" : "/test_group.yaml");
    const auto it = files.find(file);
    if (it == files.end()) return inherited;
    try {
        const YAML::Node node = YAML::Load(it->second);
        if (node.IsNull()) return inherited;
        if (!node.IsMap()) throw YAML::Exception(YAML::Mark::null_mark(), "not a map");
        const std::string in_key = rules.legacy ? "input_validator_flags" : "input_validator_args";
        const std::string out_key = rules.legacy ? "output_validator_flags" : "output_validator_args";
        if (node[in_key]) inherited.input_args = words_of(node[in_key]);
        if (node[out_key]) inherited.output_args = words_of(node[out_key]);
    } catch (const YAML::Exception& e) {
        f.fault(file, "not readable as YAML: " + terminal_text(e.what()));
    }
    return inherited;
}

// The test cases of data/sample and data/secret, and the inputs of data/invalid_input, with their settings;
// the layout's faults on the way.
void collect_cases(const PackageFiles& files, Rules& rules, std::vector<TestCase>& cases, Findings& f) {
    const Settings top = settings_of(files, "data", Settings{}, rules, f);
    std::set<std::string> warned, said;
    std::set<std::string> loose, grouped;  // the areas with cases outside any group, and inside one
    for (const auto& [path, bytes] : files) {
        if (path.rfind("data/", 0) != 0) continue;
        const fs::path p(path);
        const std::vector<std::string> parts(p.begin(), p.end());
        if (parts.size() < 3) {
            if (path != "data/test_group.yaml" && path != "data/testdata.yaml") f.warn(path, "a file the format does not place in data/");
            continue;
        }
        const std::string& area = parts[1];
        const bool invalid = area == "invalid_input";
        if (area != "sample" && area != "secret" && !(invalid && !rules.legacy)) {
            if (warned.insert(area).second) f.warn("data/" + area, "not checked");
            continue;
        }
        const std::string ext = p.extension().string();
        const std::string stem = (p.parent_path() / p.stem()).string();
        if (ext == ".ans" && !invalid && !files.count(stem + ".in")) f.fault(path, "has no .in");
        if (ext != ".in") continue;
        if (!invalid && !files.count(stem + ".ans")) {
            f.fault(path, "has no .ans");
            continue;
        }
        // 2025-09: a group is a folder with test_group.yaml; any other folder is only where cases lie. A fault of
        // a group is said once, not for each of its cases.
        if (!rules.legacy) {
            std::string group;  // the innermost group that holds the case
            for (std::string dir = p.parent_path().string(); dir.size() > ("data/" + area).size(); dir = fs::path(dir).parent_path().string()) {
                if (!files.count(dir + "/test_group.yaml")) continue;
                if (group.empty()) group = dir;
                else if (area == "secret" && said.insert(group).second)
                    f.fault(group, "a test group inside the group " + terminal_text(dir) + ": groups may not nest");
            }
            if (!group.empty() && area != "secret" && said.insert(group).second) f.fault(group, "data/" + area + " may not hold test groups");
            (group.empty() ? loose : grouped).insert(area);
        }
        Settings s = settings_of(files, "data/" + area, top, rules, f);
        std::string dir = "data/" + area;
        for (size_t i = 2; i + 1 < parts.size(); ++i) s = settings_of(files, dir += "/" + parts[i], s, rules, f);
        cases.push_back({stem, invalid, s});
    }
    if (loose.count("secret") && grouped.count("secret")) f.fault("data/secret", "holds both test cases and test groups");
    if (std::none_of(cases.begin(), cases.end(), [](const TestCase& c) { return c.path.rfind("data/secret/", 0) == 0; }))
        f.fault("data/secret", "no test cases");
    // The format's checkers warn of one input in two tests: the judge runs it twice, and it stands for one test.
    // An empty input is the one a problem without input has in every test.
    std::unordered_map<std::string_view, std::string> first;
    for (const TestCase& c : cases) {
        if (c.invalid || files.at(c.path + ".in").empty()) continue;
        const auto [at, fresh] = first.emplace(files.at(c.path + ".in"), c.path + ".in");
        if (!fresh) f.warn(c.path + ".in", "the same input as " + terminal_text(at->second));
    }
}

}  // namespace

std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    std::string w;
    // The added space ends the last word, which would otherwise be lost. White space in a row
    // finds w empty and adds nothing, so "a  b" gives just "a" and "b".
    for (char c : s + " ") {
        // isspace is undefined for negative values, which a plain char can have for bytes above
        // 127; hence the cast.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return words;
}

namespace {

// A finite number of seconds above 0 and up to MOST_SECONDS, or nothing.
std::optional<double> seconds_of(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    while (end && (*end == '\n' || *end == ' ')) ++end;
    if (end == text.c_str() || (end && *end) || !std::isfinite(v) || !(v > 0) || v > MOST_SECONDS) return std::nullopt;
    return v;
}

// Whether the format ignores a path: a file or folder whose name starts with "." or "-" (a .gitkeep, an
// editor's backup) is no part of the package. DOMjudge's .timelimit at the top is read all the same.
bool ignored(const std::string& path) {
    if (path == ".timelimit") return false;
    for (const auto& part : fs::path(path))
        if (const std::string s = part.string(); !s.empty() && (s[0] == '.' || s[0] == '-')) return true;
    return false;
}

// What the files say, faults and warnings on the way, then the runs.
void check_files_and_runs(const fs::path& root, PackageFiles& files, const fs::path& work, Findings& f) {
    std::erase_if(files, [](const auto& file) { return ignored(file.first); });
    Rules rules;
    YAML::Node yaml;
    const auto it = files.find("problem.yaml");
    if (it == files.end()) {
        f.fault("problem.yaml", "missing");
    } else {
        try {
            yaml = YAML::Load(it->second);
            if (!yaml.IsMap()) throw YAML::Exception(YAML::Mark::null_mark(), "not a map");
        } catch (const YAML::Exception& e) {
            f.fault("problem.yaml", "not readable as YAML: " + terminal_text(e.what()));
            yaml = YAML::Node(YAML::NodeType::Map);
        }
        const YAML::Node version = yaml["problem_format_version"];
        const std::string v = version && version.IsScalar() ? version.as<std::string>() : "legacy";
        if (v == "legacy") rules.for_legacy().legacy = true;
        // Another version's rules differ (2023-07-draft's layout and keys): its package is refused in one line,
        // never checked by these rules into faults it does not have.
        if (v != "legacy" && v != "2025-09") {
            f.fault("problem.yaml", "problem_format_version " + terminal_text(v) + " is not checked (2025-09 or legacy): the package is not checked further");
            return;
        }
        check_problem_yaml(yaml, rules, f);
    }
    if (rules.legacy && files.count(".timelimit")) {
        if (const std::optional<double> seconds = seconds_of(files[".timelimit"])) rules.time_limit = *seconds;
        else f.fault(".timelimit", "not a number of seconds (finite, above 0, up to 3600)");
    }
    check_statements(files, rules, f);
    check_files(files, rules, f);
    std::vector<TestCase> cases;
    collect_cases(files, rules, cases, f);
    check_runs(root, files, rules, cases, work, f);
}

}  // namespace

int check_package(const std::string& path) {
    std::error_code ec;
    const fs::path work = make_work("package-check");
    fs::path root = path;
    PackageFiles files;
    LeftOut left;
    std::optional<std::string> error;
    if (fs::is_regular_file(path, ec)) {
        root = work / "unpacked";
        error = read_zip(path, files, left);
        if (!error && !left.stopped) error = write_tree(root, files);
    } else if (fs::is_directory(path, ec)) {
        error = read_tree(path, files, left);
    } else {
        error = "cannot read " + path + ": no such folder or zip";
    }
    if (error) {
        remove_work();
        stop("package", ExitStatus::usage, terminal_text(*error));
    }
    Findings f;
    f.prefix = path + "/";
    for (const auto& [entry, why] : left.entries) f.fault(entry, why);
    // Past the bounds nothing runs: what was read is not the package.
    if (!left.stopped) {
        try {
            check_files_and_runs(root, files, work, f);
        } catch (const std::exception& e) {
            f.fault("", "not checked further: " + terminal_text(e.what()));
        }
    }
    remove_work();
    std::printf("package: %zu faults, %zu warnings\n", f.faults, f.warnings);
    std::fflush(stdout);
    return f.faults == 0 ? 0 : 1;
}
