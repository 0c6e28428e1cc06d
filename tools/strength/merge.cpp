/*
 * Turns the JSON lines that a run's shards wrote into one vector of mutants, or stops at the first
 * fault with a one-line reason. merge_results reads the files in turn and hands each non-blank
 * line to Merge::take, which holds it against the wanted run, the first line read and the site
 * list, then stores it by mutant number. Merge::complete then looks for gaps and settles
 * equivalents over the whole run, so it must come after the last take and before the results are
 * moved out. A Merge that has failed is half filled and is dropped.
 */
#include "merge.h"

#include <algorithm>
#include <map>
#include <set>

#include "json_text.h"
#include "tool_support.h"

namespace kit {

namespace {

// The pointer goes into o, so it is good only while o lives unchanged. Null covers both a missing
// key and a value of another kind, so callers refuse the two with one test.
const std::string* string_at(const JsonObject& o, const std::string& key) {
    const auto it = o.find(key);
    return it != o.end() && it->second.kind == JsonValue::Kind::string ? &it->second.text : nullptr;
}

// Wants exactly 16 lowercase hex digits: "00000000000000ff" gives 255, "ff" gives nothing. Sixteen
// hex digits fill at most 64 bits, so after the test stoull can neither overflow nor throw.
std::optional<uint64_t> digest_of(const std::string& text) {
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
    return std::stoull(text, nullptr, 16);
}

// Pending has no word here, so a line that claims it is refused; outcome_fits brings pending in
// itself, for equivalents.
std::optional<Status> status_of(const std::string& word) {
    static const std::pair<const char*, Status> words[] = {
        {"killed", Status::killed}, {"survived", Status::survived}, {"equivalent", Status::equivalent}, {"unbuilt", Status::unbuilt}};
    for (const auto& [w, s] : words)
        if (word == w) return s;
    return std::nullopt;
}

// The lines of the files, taken one at a time, into the whole run's mutants; the first fault is kept in why.
class Merge {
public:
    // want is kept by reference and must outlive the Merge. The vectors get one slot per site up
    // front, since lines come in shard order and are stored by the mutant's place, not appended.
    explicit Merge(const MergeWant& want)
        : want_(want), mutants_(want.sites.size()), searches_(want.sites.size()), where_(want.sites.size()) {
        for (size_t t = 0; t < want.tests.size(); ++t) test_of_.emplace(want.tests[t], t);
    }

    bool take(const std::string& file, size_t number, std::string_view text);
    // Every mutant has its line, and there are as many files as shards.
    bool complete(size_t files);
    // A non-const reference, so that merge_results can move the contents out instead of copying
    // them.
    std::vector<Mutant>& mutants() { return mutants_; }
    std::vector<Search>& searches() { return searches_; }
    // The searches' budget, when any survivor was searched.
    std::optional<SearchBudget> budget() const { return budget_; }
    // 0 when no line was read at all.
    uint64_t original() const { return original_.value_or(0); }
    // The dereference holds because take refuses a schema that digest_of cannot read before it
    // stores the text.
    uint64_t schema() const { return schema_ ? *digest_of(schema_text_) : 0; }
    std::string why;

private:
    // Returns false so that a check can keep its reason and leave in one statement.
    bool fail(const std::string& message) {
        why = message;
        return false;
    }
    bool shard_fits(const std::string& file, const std::string& at, const Shard& shard);
    bool outcome_fits(const JsonObject& o, const std::string& at, Mutant& m);
    bool search_fits(const JsonObject& o, const std::string& at, Search& found);

    const MergeWant& want_;
    std::map<std::string, size_t> test_of_;
    std::vector<Mutant> mutants_;
    std::vector<Search> searches_;
    std::optional<SearchBudget> budget_;  // the first searched line's budget
    std::string budget_at_;               // and its place
    std::vector<std::string> where_;  // "FILE:LINE" of each mutant's line, empty while none was read
    // Set together with first_at_, from the first line.
    std::optional<uint64_t> original_;
    bool schema_ = false;      // the first line's run had a schema, this one
    std::string schema_text_;
    std::string first_at_;                // the first line's place: what later lines are held to
    std::optional<Shard> split_;          // the first line's shard
    std::map<std::string, size_t> shard_in_;  // file: its shard's k
    std::map<size_t, std::string> file_of_;   // k: its file
};

// Keeps files and shard numbers one to one through the two maps. Lines of 1/3 and 2/3 in one file
// fail the second test; 1/3 in two files fails the third. The split is whatever the first line
// says, so that line passes the first test against itself.
bool Merge::shard_fits(const std::string& file, const std::string& at, const Shard& shard) {
    const std::string name = std::to_string(shard.k) + "/" + std::to_string(shard.n);
    if (!split_) split_ = shard;
    if (shard.n != split_->n)
        return fail(at + ": shard " + name + " of a run split otherwise than " + first_at_ + " (in " + std::to_string(split_->n) + ")");
    if (const auto [it, fresh] = shard_in_.emplace(file, shard.k); !fresh && it->second != shard.k)
        return fail(at + ": shard " + name + " in a file of shard " + std::to_string(it->second) + "/" + std::to_string(shard.n));
    if (const auto [it, fresh] = file_of_.emplace(shard.k, file); !fresh && it->second != file)
        return fail("overlapping shards: " + file + " and " + it->second + " are both shard " + name);
    return true;
}

// The status and what it rests on: the binary's digest, the killing test, the kills row.
bool Merge::outcome_fits(const JsonObject& o, const std::string& at, Mutant& m) {
    const std::string& name = *string_at(o, "mutant");
    const std::optional<Status> status = status_of(*string_at(o, "status"));
    if (!status) return fail(at + ": " + name + " has no status strength gives: " + *string_at(o, "status"));
    // An equivalent mutant is found again over the whole run; until then it is one that did not run.
    m.status = *status == Status::equivalent ? Status::pending : *status;
    // An equivalent mutant counts as built: its digest is read below, because mark_equivalents
    // needs it to find the mutant with the same binary.
    m.built.ok = *status != Status::unbuilt;
    // A switch of 0 would mean no switch in Mutant, so it is refused; the upper bound keeps the
    // cast to unsigned in range.
    if (const auto sw = o.find("switch"); sw != o.end()) {
        if (sw->second.kind != JsonValue::Kind::number || sw->second.number <= 0 || sw->second.number > 100000000)
            return fail(at + ": " + name + " has no switch strength gives");
        m.schema_switch = static_cast<unsigned>(sw->second.number);
    }
    if (m.built.ok) {
        const std::string* binary = string_at(o, "binary");
        const std::optional<uint64_t> digest = binary ? digest_of(*binary) : std::nullopt;
        if (!digest) return fail(at + ": " + name + " has no binary digest");
        m.built.digest = *digest;
    }
    if (*status == Status::killed) {
        // The killer must be one of the wanted tests, since a kills row is checked against its
        // column below.
        const std::optional<std::string> killer = name_in(o, "killed_by");
        if (!killer || !test_of_.count(*killer)) return fail(at + ": " + name + " is killed by no test of " + want_.dir);
        m.killer = *killer;
    }
    const auto kills = o.find("kills");
    // Without a row the outcome still stands, unless want_.matrix asks for one. A row on an
    // unbuilt or equivalent mutant is passed over.
    if (kills == o.end() || (*status != Status::killed && *status != Status::survived)) {
        if (want_.matrix && (*status == Status::killed || *status == Status::survived))
            return fail(at + ": no kill matrix (run its shard with --matrix)");
        return true;
    }
    const std::vector<long long>& row = kills->second.items;
    const auto first = std::find(row.begin(), row.end(), 1);
    // With tests a, b, c and killer b, the rows 0 1 0 and 0 1 1 fit, while 1 1 0 does not, as its
    // first kill is a's. A survivor's row must be all 0. The length is tested before first is used
    // as an index into the tests.
    const bool fits = kills->second.kind == JsonValue::Kind::array && row.size() == want_.tests.size() &&
                      std::all_of(row.begin(), row.end(), [](long long v) { return v == 0 || v == 1; }) &&
                      (*status == Status::killed ? first != row.end() && want_.tests[size_t(first - row.begin())] == m.killer
                                                 : first == row.end());
    if (!fits) return fail(at + ": " + name + "'s kills row does not fit " + want_.dir + "'s " + std::to_string(want_.tests.size()) + " tests");
    m.kills.assign(row.begin(), row.end());
    return true;
}

// A survivor's search as its line says: not run, in vain, or a found input with its size, verdict and file.
bool Merge::search_fits(const JsonObject& o, const std::string& at, Search& found) {
    // Asks for more the more the outcome claims: none_found needs a budget, found needs a budget
    // and the input. found is a local of take, so a failure half way leaves nothing in searches_.
    const std::string& name = *string_at(o, "mutant");
    const std::string* end = string_at(o, "search");
    if (!end || (*end != "found" && *end != "none_found" && *end != "not_searched" && *end != "unreached"))
        return fail(at + ": " + name + " survived, but no search's outcome is given");
    if (*end == "not_searched") return true;
    found.end = *end == "found" ? SearchEnd::found : *end == "none_found" ? SearchEnd::none_found : SearchEnd::unreached;
    // Returns before the budget is read, so an unreached survivor neither sets budget_ nor has to
    // agree with it.
    if (found.end == SearchEnd::unreached) return true;
    // An older run's line has its seconds alone, which were its budget: it reads as draws 0.
    const std::string* seconds = string_at(o, "search_seconds");
    if (!seconds || seconds->empty()) return fail(at + ": " + name + " was searched for no given time");
    SearchBudget budget{0, *seconds};
    const auto number = [&](const char* key) -> const JsonValue* {
        const auto it = o.find(key);
        return it == o.end() ? nullptr : &it->second;
    };
    // Once search_draws is there, drawn and capped must be too, with draws at least 1 and drawn
    // from 0 to draws: 500 of 2000 fits, 2001 of 2000 does not.
    if (const JsonValue* draws = number("search_draws")) {
        const JsonValue *drawn = number("search_drawn"), *capped = number("search_capped");
        if (draws->kind != JsonValue::Kind::number || draws->number < 1 || !drawn || drawn->kind != JsonValue::Kind::number ||
            drawn->number < 0 || drawn->number > draws->number || !capped || capped->kind != JsonValue::Kind::boolean)
            return fail(at + ": " + name + "'s search is not given whole (draws, drawn, capped)");
        budget.draws = static_cast<uint64_t>(draws->number);
        found.drawn = static_cast<uint64_t>(drawn->number);
        found.capped = capped->number != 0;
    }
    const auto text = [](const SearchBudget& b) {
        return (b.draws ? std::to_string(b.draws) + " draws, " : std::string()) + printable(b.seconds) + " s";
    };
    // The first line that gives a budget sets it for the run. Seconds are compared as text, so
    // "10" and "10.0" differ, and a line without draws (0) does not go with one that has them.
    if (!budget_) budget_ = budget, budget_at_ = at;
    if (budget.draws != budget_->draws || budget.seconds != budget_->seconds)
        return fail(at + ": searched with " + text(budget) + ", not " + text(*budget_) + " as " + budget_at_);
    if (found.end == SearchEnd::none_found) return true;
    const std::optional<std::string> input = name_in(o, "found_input"), verdict = name_in(o, "found_verdict"),
                                     saved = name_in(o, "found_saved"), not_saved = name_in(o, "found_not_saved");
    // Exactly one of found_saved and found_not_saved must be given: !saved == !not_saved is true
    // when both are there or neither is. The absent one becomes an empty string below.
    const auto cases = o.find("found_cases"), items = o.find("found_items");
    if (!input || !verdict || (!saved == !not_saved) || cases == o.end() || items == o.end() ||
        cases->second.kind != JsonValue::Kind::number || items->second.kind != JsonValue::Kind::number ||
        cases->second.number < 0 || items->second.number < 0)
        return fail(at + ": " + name + "'s found input is not given whole (input, cases, items, verdict, where saved)");
    found.input = *input;
    found.verdict = *verdict;
    found.size = InputSize{static_cast<size_t>(cases->second.number), static_cast<size_t>(items->second.number)};
    found.saved = saved.value_or("");
    found.not_saved = not_saved.value_or("");
    return true;
}

// Checks go from the general to the particular: the line's shape, the run's marks, the shard, the
// mutant's number, its site, its outcome and its search. Later checks lean on earlier ones, so
// their order matters. The mutant and its search are built in locals and stored once all has
// passed.
bool Merge::take(const std::string& file, size_t number, std::string_view text) {
    const std::string at = file + ":" + std::to_string(number);
    size_t column = 0;
    std::string what;
    const std::optional<JsonObject> object = read_flat_object(text, column, what);
    if (!object) return fail(at + ":" + std::to_string(column) + ": " + what);
    const JsonObject& o = *object;
    // After this loop string_at cannot give null for these keys; the dereferences below, and those
    // of mutant and status in outcome_fits and search_fits, rely on it.
    for (const char* key : {"mutant", "class", "from", "to", "status", "program", "source", "tests", "original", "shard"})
        if (!string_at(o, key)) return fail(at + ": not a line of strength's results: no \"" + key + "\" string");
    const std::optional<std::string> source_file = name_in(o, "file");
    const auto line = o.find("line"), col = o.find("column");
    if (!source_file || line == o.end() || col == o.end() || line->second.kind != JsonValue::Kind::number ||
        col->second.kind != JsonValue::Kind::number)
        return fail(at + ": not a line of strength's results: no file, line and column");

    if (*string_at(o, "program") != want_.mark.program)
        return fail(at + ": results of " + printable(*string_at(o, "program")) + ", not " + want_.mark.program);
    // Compared as the text digest_text makes, so a malformed digest needs no test of its own: it
    // does not match.
    if (*string_at(o, "source") != digest_text(want_.mark.source)) return fail(at + ": results of another source than " + want_.file);
    if (*string_at(o, "tests") != digest_text(want_.mark.tests)) return fail(at + ": results of another test folder than " + want_.dir);
    const std::optional<uint64_t> original = digest_of(*string_at(o, "original"));
    if (!original) return fail(at + ": no digest of the unmutated binary");
    // Both are set at once, so original_ has a value whenever first_at_ is not empty, and the
    // first line then compares equal with itself.
    if (first_at_.empty()) first_at_ = at, original_ = *original;
    if (*original != *original_) return fail(at + ": built by another compiler than " + first_at_ + " (the unmutated binary differs)");
    // A schema run's mutants have no binaries of their own to be found equivalent by: its score is not one
    // without a schema.
    const std::string* schema = string_at(o, "schema");
    if (schema && !digest_of(*schema)) return fail(at + ": no digest of the schema binary");
    // The place is different for each line, as merge_results refuses a file given twice, so this
    // holds for the first line alone.
    if (first_at_ == at) schema_ = schema != nullptr, schema_text_ = schema ? *schema : "";
    if ((schema != nullptr) != schema_ || (schema && *schema != schema_text_))
        return fail(at + ": run " + (schema ? "with" : "without") + " --schemata, unlike " + first_at_ +
                    (schema && schema_ ? " (another schema binary)" : ""));
    const std::optional<Shard> shard = shard_of(*string_at(o, "shard"));
    if (!shard) return fail(at + ": not a shard: " + printable(*string_at(o, "shard")));
    if (!shard_fits(file, at, *shard)) return false;

    const std::string& name = *string_at(o, "mutant");
    size_t place = 0;
    // At most 7 digits follow the m, so stoul cannot overflow, and it runs only once the form is
    // known to be right. "m001" gives 1, which becomes place 0 below; "m000" is refused.
    if (name.size() < 2 || name[0] != 'm' || name.size() > 8 || name.find_first_not_of("0123456789", 1) != std::string::npos ||
        (place = std::stoul(name.substr(1))) == 0 || place > mutants_.size())
        return fail(at + ": " + printable(name) + " is no mutant of " + want_.file + " (it has " + std::to_string(mutants_.size()) + ")");
    --place;
    if (!shard->holds(place)) return fail(at + ": " + name + " is not in shard " + *string_at(o, "shard"));
    // A filled place means a second line for the same mutant, perhaps in the same file; storing it
    // would silently replace the first.
    if (!where_[place].empty()) return fail("overlapping shards: " + name + " in " + where_[place] + " and " + at);
    const Site& s = want_.sites[place];
    // A mutant's number is a position in the site list, so it carries over only while both lists
    // agree. Equal source digests do not prove that, as the rules that pick sites may differ.
    if (*source_file != want_.file || line->second.number != s.line || col->second.number != s.column ||
        *string_at(o, "class") != site_class_name(s.kind) || *string_at(o, "from") != s.from || *string_at(o, "to") != s.to)
        return fail(at + ": " + name + " is not at the site this strength finds there (another version of it?)");
    Mutant m;
    m.site = s;
    if (!outcome_fits(o, at, m)) return false;
    Search found;
    if (m.status == Status::survived && !search_fits(o, at, found)) return false;
    mutants_[place] = std::move(m);
    searches_[place] = std::move(found);
    where_[place] = at;
    return true;
}

bool Merge::complete(size_t files) {
    // Gaps come first because a missing mutant tells which shard to name: in 3 shards, place 4
    // (m005) belongs to 4 % 3 + 1 = 2, so the message says 2/3. With no line read there is no
    // split to name.
    for (size_t place = 0; place < mutants_.size(); ++place)
        if (where_[place].empty())
            return fail("missing shard" + (split_ ? " " + std::to_string(place % split_->n + 1) + "/" + std::to_string(split_->n) : "") +
                        ": no results for " + mutant_name(place));
    // A shard may have no mutants: 2 mutants in 3 shards leave one file without lines, which the
    // loop above cannot notice. That file must be given all the same.
    if (split_ && files != split_->n)
        return fail(std::string(files < split_->n ? "missing shard" : "overlapping shards") + ": " + std::to_string(files) +
                    " files for a run in " + std::to_string(split_->n) + " shards");
    // May change outcomes the lines gave: if m001 and m002 come from different shards with the
    // same binary digest and no switch, m002 becomes equivalent even where its line said killed.
    // Empty places make each index its own place.
    mark_equivalents(mutants_, original(), {});
    for (size_t place = 0; place < mutants_.size(); ++place)
        if (mutants_[place].status == Status::pending)
            return fail(where_[place] + ": " + mutant_name(place) + " is equivalent, but its binary is no earlier mutant's");
    return true;
}

}  // namespace

std::optional<std::vector<Mutant>> merge_results(const std::vector<std::string>& files, const MergeWant& want,
                                                 uint64_t& original, uint64_t& schema, std::vector<Search>& searches,
                                                 std::optional<SearchBudget>& budget, std::string& why) {
    // The results are written to the out parameters only after complete has succeeded; on failure
    // why alone is set.
    Merge merge(want);
    std::set<std::string> given;
    for (const std::string& file : files) {
        // Paths are compared as written. Without this, an empty file given twice could make up the
        // number of files that complete expects.
        if (!given.insert(file).second) return why = "overlapping shards: " + file + " given twice", std::nullopt;
        std::string text;
        if (std::optional<std::string> error = read_input(file, text)) return why = *error, std::nullopt;
        size_t number = 0;
        // A last line without a newline runs to the end of the text; start then becomes size + 1,
        // which ends the loop.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            // Blank lines are counted before they are skipped, so the number in a message is the
            // line's real one in the file.
            ++number;
            const std::string_view line(text.data() + start, end - start);
            if (line.find_first_not_of(" \t\r") != std::string_view::npos && !merge.take(file, number, line))
                return why = merge.why, std::nullopt;
            start = end + 1;
        }
    }
    if (!merge.complete(files.size())) return why = merge.why, std::nullopt;
    original = merge.original();
    schema = merge.schema();
    searches = std::move(merge.searches());
    budget = merge.budget();
    return std::move(merge.mutants());
}

}  // namespace kit
