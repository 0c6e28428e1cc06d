/*
 * Checks a problem package, given as a folder or a zip, and prints a line for each fault or
 * warning it finds. check_package loads the files into a map from path to bytes and passes that
 * map through the checks, which share one Findings for output and counts and one Rules for what
 * the package declares. The order matters: problem.yaml decides between the legacy and 2025-09
 * rules and supplies the name languages and limits that later steps read. Collecting the test
 * cases comes after that, and check_runs gets them last, together with the package's folder on
 * disk. Most faults do not end the check, so one run can report many.
 */
#include "check_package.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <regex>
#include <set>

#include <yaml-cpp/yaml.h>

#include "check_runs.h"
#include "programs.h"
#include "package_files.h"
#include "tool_support.h"
#include "verdict.h"

using namespace kit;

namespace fs = std::filesystem;

void Findings::fault(const std::string& where, const std::string& what) {
    std::printf("%s%s: %s\n", prefix.c_str(), where.c_str(), what.c_str());
    // The count decides the exit status of check_package; warnings are only totalled in its last
    // line.
    ++faults;
}

void Findings::warn(const std::string& where, const std::string& what) {
    std::printf("%s%s: warning: %s\n", prefix.c_str(), where.c_str(), what.c_str());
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

// A positive number at node, or fault; `value` keeps its default when the key is absent.
void read_positive(const YAML::Node& node, const std::string& key, double& value, Findings& f) {
    if (!node || !node[key]) return;
    try {
        const double v = node[key].as<double>();
        // Written as !(v > 0) so that NaN is refused along with zero and negatives. The throw
        // lands in the catch below, which gives a value out of range the same message as one that
        // is no number at all.
        if (!(v > 0)) throw YAML::Exception(YAML::Mark::null_mark(), "");
        // Assigned only after the check, so a refused value leaves the default standing as well.
        value = v;
    } catch (const YAML::Exception&) {
        f.fault("problem.yaml", "limits." + key + " is not a positive number");
    }
}

void check_problem_yaml(const YAML::Node& yaml, Rules& rules, Findings& f) {
    // rules.legacy has to be settled before this call, since it picks the key sets and most of the
    // branches below.
    const std::set<std::string>& keys = rules.legacy ? KEYS_LEGACY : KEYS_2025;
    for (const auto& kv : yaml) {
        const std::string key = kv.first.as<std::string>();
        // An unknown top-level key is only a warning in a legacy package but a fault in 2025-09.
        // Unknown keys inside limits are faults in both.
        if (!keys.count(key)) {
            if (rules.legacy) f.warn("problem.yaml", "a key the legacy format does not define: " + key);
            else f.fault("problem.yaml", "a key the format does not define: " + key);
        }
    }
    // The languages found here are later compared with those of the statements. A plain string
    // counts as English alone, while a map such as {en: ..., sv: ...} gives en and sv. A missing
    // name is accepted in a legacy package, but a list is a fault in either format.
    const YAML::Node name = yaml["name"];
    if (name && name.IsScalar()) {
        rules.name_languages = {"en"};
    } else if (name && name.IsMap()) {
        for (const auto& kv : name) rules.name_languages.insert(kv.first.as<std::string>());
    } else if (name || !rules.legacy) {
        f.fault("problem.yaml", name ? "name is neither a string nor a map of languages" : "no name");
    }
    static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    const YAML::Node id = yaml["uuid"];
    // Only 2025-09 demands a uuid, yet one that is present must be well formed in both formats.
    if (!id && !rules.legacy) f.fault("problem.yaml", "no uuid");
    else if (id && (!id.IsScalar() || !std::regex_match(id.as<std::string>(), uuid)))
        f.fault("problem.yaml", "uuid is not an RFC 4122 UUID");
    if (yaml["type"] && (!yaml["type"].IsScalar() || yaml["type"].as<std::string>() != "pass-fail"))
        f.warn("problem.yaml", "a problem type other than pass-fail is not checked");
    const YAML::Node limits = yaml["limits"];
    if (limits && !limits.IsMap()) {
        f.fault("problem.yaml", "limits is not a map");
    } else if (limits) {
        for (const auto& kv : limits)
            if (!(rules.legacy ? LIMITS_LEGACY : LIMITS_2025).count(kv.first.as<std::string>()))
                f.fault("problem.yaml", "a key of limits the format does not define: " + kv.first.as<std::string>());
        // Zero stands for "not given": read_positive stores nothing but positive numbers, so
        // rules.time_limit is left alone when the key is absent or refused.
        double time_limit = 0;
        read_positive(limits, "time_limit", time_limit, f);
        if (time_limit > 0) rules.time_limit = time_limit;
        read_positive(limits, "memory", rules.memory_mib, f);
        read_positive(limits, "time_resolution", rules.resolution, f);
        // The two factors sit directly in limits in the legacy format and in the nested
        // time_multipliers map in 2025-09, but both end up in the same fields of rules.
        if (rules.legacy) {
            read_positive(limits, "time_multiplier", rules.ac_factor, f);
            read_positive(limits, "time_safety_margin", rules.tle_factor, f);
        } else if (limits["time_multipliers"]) {
            read_positive(limits["time_multipliers"], "ac_to_time_limit", rules.ac_factor, f);
            read_positive(limits["time_multipliers"], "time_limit_to_tle", rules.tle_factor, f);
        }
    }
    if (rules.legacy && yaml["validator_flags"] && yaml["validator_flags"].IsScalar())
        rules.output_flags = split_words(yaml["validator_flags"].as<std::string>());
    if (rules.legacy && yaml["validation"] && yaml["validation"].IsScalar()) {
        const std::string v = yaml["validation"].as<std::string>();
        // A prefix test, so "custom interactive" counts as custom here and then also gets the
        // warning about interactive problems.
        rules.custom_output = v.rfind("custom", 0) == 0;
        if (v != "default" && !rules.custom_output) f.fault("problem.yaml", "validation is neither default nor custom");
        if (v.find("interactive") != std::string::npos) f.warn("problem.yaml", "an interactive problem is not checked");
    }
}

void check_statements(const PackageFiles& files, Rules& rules, Findings& f) {
    // The first group is the language: "statement/problem.en.tex" gives "en" and
    // "statement/problem.pt-BR.pdf" gives "pt-BR". The whole path must match, so a file in a
    // deeper folder is not taken for a statement.
    static const std::regex modern("statement/problem\\.([a-z]{2,3}(-[A-Za-z0-9]+)?)\\.(md|tex|pdf)");
    static const std::regex legacy("problem_statement/problem\\.([a-z]{2,3}(-[A-Za-z0-9]+)?)\\.tex");
    std::set<std::string> languages;
    for (const auto& [path, bytes] : files) {
        std::smatch m;
        if (!std::regex_match(path, m, rules.legacy ? legacy : modern)) continue;
        // A set, so a language that has both a .tex and a .pdf counts once.
        languages.insert(m[1]);
        if (rules.legacy && bytes.find("\\problemname{") == std::string::npos)
            f.fault(path, "holds no \\problemname{...}");
    }
    // Without any statement only that is reported, not a mismatch of languages as well. The
    // comparison needs the two sets to be equal, so a statement for an unnamed language is as much
    // a fault as a named language without a statement. It is left out when name gave no languages.
    if (languages.empty())
        f.fault(rules.legacy ? "problem_statement" : "statement",
                rules.legacy ? "no problem.LANG.tex" : "no problem.LANG.md, .tex or .pdf");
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
        // An empty file loads as null and changes nothing, just as a missing file does.
        if (node.IsNull()) return inherited;
        if (!node.IsMap()) throw YAML::Exception(YAML::Mark::null_mark(), "not a map");
        const std::string in_key = rules.legacy ? "input_validator_flags" : "input_validator_args";
        const std::string out_key = rules.legacy ? "output_validator_flags" : "output_validator_args";
        // A key that is present replaces the parent's list and does not add to it, so an empty
        // list clears the inherited arguments. An absent key leaves them as they were.
        if (node[in_key]) inherited.input_args = words_of(node[in_key]);
        if (node[out_key]) inherited.output_args = words_of(node[out_key]);
    } catch (const YAML::Exception& e) {
        f.fault(file, std::string("not readable as YAML: ") + e.what());
    }
    return inherited;
}

// The test cases of data/sample and data/secret, and the inputs of data/invalid_input, with their settings;
// the layout's faults on the way.
void collect_cases(const PackageFiles& files, Rules& rules, std::vector<TestCase>& cases, Findings& f) {
    std::set<std::string> dirs;  // every folder under data/ that holds a file
    for (const auto& [path, bytes] : files)
        if (path.rfind("data/", 0) == 0) dirs.insert(fs::path(path).parent_path().string());
    // Read once, since these settings are the starting point for each case in every area.
    const Settings top = settings_of(files, "data", Settings{}, rules, f);
    std::set<std::string> warned;
    for (const auto& [path, bytes] : files) {
        if (path.rfind("data/", 0) != 0) continue;
        const fs::path p(path);
        const std::vector<std::string> parts(p.begin(), p.end());
        // "data/secret/1.in" has three parts, so fewer means a file directly in data/, where only
        // the settings files pass without a warning.
        if (parts.size() < 3) {
            if (path != "data/test_group.yaml" && path != "data/testdata.yaml") f.warn(path, "a file the format does not place in data/");
            continue;
        }
        const std::string& area = parts[1];
        const bool invalid = area == "invalid_input";
        // invalid_input is an area of the 2025-09 format only; in a legacy package it gets the
        // same warning as an unknown folder.
        if (area != "sample" && area != "secret" && !(invalid && !rules.legacy)) {
            // insert reports whether the name was new, so an area with many files is warned about
            // once.
            if (warned.insert(area).second) f.warn("data/" + area, "not checked");
            continue;
        }
        const std::string ext = p.extension().string();
        // The path without its extension, such as "data/secret/g/1", serves to find the matching
        // .in or .ans and then names the test case.
        const std::string stem = (p.parent_path() / p.stem()).string();
        if (ext == ".ans" && !invalid && !files.count(stem + ".in")) f.fault(path, "has no .in");
        // Only an .in file makes a case. Other files have had their checks by now and are passed
        // over, so that a pair is not collected twice.
        if (ext != ".in") continue;
        // An invalid input needs no answer. For the other areas a missing .ans is a fault and the
        // case is left out of the runs.
        if (!invalid && !files.count(stem + ".ans")) {
            f.fault(path, "has no .ans");
            continue;
        }
        // For "data/secret/g1/1.in" there are four parts, so depth is 1; a file directly in
        // data/secret has depth 0. In 2025-09 only secret may have groups, and only one level of
        // them, while legacy folders may nest freely.
        const size_t depth = parts.size() - 3;  // folders below data/AREA
        if (depth > 0 && !rules.legacy && (area != "secret" || depth > 1)) {
            f.fault(path, area == "secret" ? "test groups may not nest" : "data/" + area + " may not hold groups");
            continue;
        }
        // This fault does not drop the case, which goes on with the settings of the folders above
        // it.
        if (depth == 1 && !rules.legacy && !files.count((p.parent_path() / "test_group.yaml").string()))
            f.fault(p.parent_path().string(), "a test group without test_group.yaml");
        Settings s = settings_of(files, "data/" + area, top, rules, f);
        std::string dir = "data/" + area;
        // Settings are laid over each other from the outside in, so the innermost folder wins. For
        // a legacy "data/secret/a/b/1.in" the order is data, data/secret, data/secret/a,
        // data/secret/a/b. dir grows by one folder each time, and the loop stops before the last
        // part, which is the file.
        for (size_t i = 2; i + 1 < parts.size(); ++i) s = settings_of(files, dir += "/" + parts[i], s, rules, f);
        cases.push_back({stem, invalid, s});
    }
    if (!rules.legacy) {
        bool flat = false, grouped = false;
        for (const std::string& d : dirs) {
            flat |= d == "data/secret";
            grouped |= d.rfind("data/secret/", 0) == 0;
        }
        if (flat && grouped) f.fault("data/secret", "holds both test cases and test groups");
    }
    // Samples alone do not make a package. Inputs skipped above do not count either, so a package
    // whose secret inputs all lack answers gets this fault too.
    if (std::none_of(cases.begin(), cases.end(), [](const TestCase& c) { return c.path.rfind("data/secret/", 0) == 0; }))
        f.fault("data/secret", "no test cases");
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

int check_package(const std::string& path) {
    std::error_code ec;
    const fs::path work = make_work("package-check");
    fs::path root = path;
    PackageFiles files;
    std::optional<std::string> error;
    if (fs::is_regular_file(path, ec)) {
        // A zip is written out to the work folder because check_runs is given a folder on disk. A
        // package that already is a folder is used where it stands.
        root = work / "unpacked";
        error = read_zip(path, files);
        if (!error) error = write_tree(root, files);
    } else if (fs::is_directory(path, ec)) {
        error = read_tree(path, files);
    } else {
        error = "cannot read " + path + ": no such folder or zip";
    }
    if (error) {
        // stop does not return, so the work folder has to go first.
        remove_work();
        stop("package", ExitStatus::usage, *error);
    }
    Findings f;
    // Each finding then prints as the path given by the caller followed by the file's path within
    // the package.
    f.prefix = path + "/";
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
            f.fault("problem.yaml", std::string("not readable as YAML: ") + e.what());
            // An empty map lets the remaining checks run after the fault. It has no version, so
            // the package is then checked as legacy.
            yaml = YAML::Node(YAML::NodeType::Map);
        }
        const YAML::Node version = yaml["problem_format_version"];
        // A version that is absent or not a plain value means legacy.
        const std::string v = version && version.IsScalar() ? version.as<std::string>() : "legacy";
        // This has to come before check_problem_yaml, which reads rules.legacy and may then
        // replace the defaults with the package's own limits.
        if (v == "legacy") rules.for_legacy().legacy = true;
        if (v != "legacy" && v != "2025-09") f.fault("problem.yaml", "problem_format_version " + v + " is not checked (2025-09 or legacy)");
        check_problem_yaml(yaml, rules, f);
    }
    // Read after problem.yaml, so a number in this file overrides a time limit set there. stod
    // stops at the first character that is not part of the number, so a final newline does no
    // harm.
    if (rules.legacy && files.count(".timelimit")) {
        try {
            rules.time_limit = std::stod(files[".timelimit"]);
        } catch (const std::exception&) {
            f.fault(".timelimit", "not a number of seconds");
        }
    }
    // Needs the name languages that check_problem_yaml stored in rules.
    check_statements(files, rules, f);
    check_files(files, rules, f);
    std::vector<TestCase> cases;
    collect_cases(files, rules, cases, f);
    check_runs(root, files, rules, cases, work, f);
    // Only now, since the root of an unpacked zip lies inside the work folder and check_runs is
    // given both.
    remove_work();
    std::printf("package: %zu faults, %zu warnings\n", f.faults, f.warnings);
    std::fflush(stdout);
    return f.faults == 0 ? 0 : 1;
}
