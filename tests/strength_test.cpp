// strength end to end on small sources: the sites of each operator class (and none in includes or directives), a
// weak folder that leaves survivors and a strong one that kills them, equivalent and unbuilt mutants, bad
// usage, a signal that ends every run, test names escaped, a test replaced meanwhile.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "async_run.h"
#include "process.h"
#include "scratch.h"
#include "strength_fixture.h"

using namespace kit;
using namespace strength_fixture;
namespace fs = std::filesystem;

namespace {

TEST(Strength, WeakFolderLeavesSurvivorsAndStrongOneKillsThem) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    ProcessResult r = f.strength({"exitorder", weak.string(), "--source", source.string(), "-j", "4", "--search", "0"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(line_with(r.out, "two.cpp:6:32", "'<' -> '<='"), "m004 two.cpp:6:32 '<' -> '<=': survived; not searched") << r.out;
    EXPECT_EQ(line_with(r.out, "two.cpp:6:39", "'*' -> '+'"), "m009 two.cpp:6:39 '*' -> '+': killed by 1") << r.out;
    EXPECT_EQ(lines_of(r.out).back(),
              "score: 9 of 12 killable mutants killed (75%); 3 with no killing input found; 0 equivalent; 0 did not build");

    // Equal numbers kill '<=', a larger first '!=', a product past 32 bits the narrowed type.
    const fs::path strong = f.folder("strong", {{"1", "1 2\n", "1 2\n"}, {"2", "3 3\n", "0 9\n"}, {"10", "2 1\n", "0 2\n"},
                                                {"3", "3000000000 2\n", "0 6000000000\n"}});
    r = f.strength({"exitorder", strong.string(), "--source", source.string(), "-j", "4"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(line_with(r.out, "two.cpp:6:32", "'<' -> '<='"), "m004 two.cpp:6:32 '<' -> '<=': killed by 2") << r.out;
    // Tests in natural order: 3 before 10.
    EXPECT_EQ(line_with(r.out, "two.cpp:4:5", "'long long' -> 'int'"), "m001 two.cpp:4:5 'long long' -> 'int': killed by 3");
    EXPECT_EQ(lines_of(r.out).back(),
              "score: 12 of 12 killable mutants killed (100%); 0 with no killing input found; 0 equivalent; 0 did not build");
}

// --report: the same lines, a page whose matrix holds every test's kills (not only the first), each site marked;
// a path that cannot take the page is refused before anything is built.
TEST(Strength, ReportPageHoldsEveryKillAndItsPathIsCheckedFirst) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path dir = f.folder("weak", {{"1", "1 2\n", "1 2\n"}, {"2", "3 3\n", "0 9\n"}});
    const fs::path page = f.scratch.path / "page.html";
    const ProcessResult plain = f.strength({"exitorder", dir.string(), "--source", source.string(), "--search", "0", "-j", "4"});
    const ProcessResult r = f.strength({"exitorder", dir.string(), "--source", source.string(), "--search", "0", "-j", "4", "--report", page.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, plain.out);
    const std::string html = slurp(page);
    // '<' -> '>=' is killed by 1 first and by 3 3 too; '<' -> '>' only by 1.
    static const std::regex cell(R"re(<rect class="(kill first|kill|unknown)"[^>]* data-test="([^"]*)")re");
    for (const auto& [row, cells] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"m006", {"kill first 1", "kill 2"}}, {"m005", {"kill first 1"}}, {"m001", {}}}) {
        const size_t at = html.find("data-mutant=\"" + row + "\">");
        ASSERT_NE(at, std::string::npos) << row;
        const std::string drawn = html.substr(at, html.find("</g>", at) - at);
        std::vector<std::string> seen;
        for (auto c = std::sregex_iterator(drawn.begin(), drawn.end(), cell); c != std::sregex_iterator(); ++c)
            seen.push_back(std::string((*c)[1]) + " " + std::string((*c)[2]));
        EXPECT_EQ(seen, cells) << row;
    }
    EXPECT_NE(html.find("<a class=\"site survived\" href=\"#m001\""), std::string::npos);
    EXPECT_NE(html.find(">long long</a>"), std::string::npos);
    EXPECT_NE(html.find("<p>score: 10 of 12 killable mutants killed (83%)"), std::string::npos);

    for (const fs::path& bad : {f.scratch.path / "missing" / "page.html", dir}) {
        SCOPED_TRACE(bad.string());
        const fs::path cache = f.scratch.path / "cache";
        fs::remove_all(cache);
        const ProcessResult refused =
            f.strength({"exitorder", dir.string(), "--source", source.string(), "--search", "0", "--report", bad.string()});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind("strength: cannot write " + bad.string() + ": ", 0), 0u) << refused.err;
        EXPECT_FALSE(fs::exists(cache)) << "nothing built";
    }
}

// Every operator class, once each, in a body; none in the include, the macro's definition, a declaration's
// template arguments, a global's initialiser or a directive in a body. The unused function's mutants build to the original's bytes, two mutants to the same bytes;
// a '%' of a double does not build.
// A killing test's name is shown escaped: a newline in it forges no line of its own, an escape sequence reaches
// no terminal.
TEST(Strength, KillingTestNamesAreEscaped) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const std::string name = "2\nm099 two.cpp:1:1 'a' -> 'b': killed by \x1b[31m";
    const fs::path dir = f.folder("set", {{"1", "1 2\n", "1 2\n"}, {name, "3 3\n", "0 9\n"}});
    const ProcessResult r = f.strength({"exitorder", dir.string(), "--source", source.string(), "-j", "4", "--search", "0"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(line_with(r.out, "two.cpp:6:32", "'<' -> '<='"),
              "m004 two.cpp:6:32 '<' -> '<=': killed by 2\\nm099 two.cpp:1:1 'a' -> 'b': killed by \\x1b[31m") << r.out;
    EXPECT_EQ(r.out.find("\nm099"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
}

// A test's input replaced by a FIFO while strength runs (here by the solution itself, on the first test) changes
// nothing: every run reads the file that was checked, as a run over an untouched copy of the folder does.
TEST(Strength, InputReplacedByAFifoMeanwhileIsNotRead) {
    Fixture f;
    const fs::path dir = f.folder("set", {{"1", "1 2\n", "1 2\n"}, {"2", "3 3\n", "0 9\n"}});
    const fs::path copy = f.folder("copy", {{"1", "1 2\n", "1 2\n"}, {"2", "3 3\n", "0 9\n"}});
    const std::string swap = "f=" + (dir / "2.in").string() + "; [ -p $f ] || { rm $f && mkfifo $f; }";
    const fs::path source = f.source("swap.cpp", "#include <cstdio>\n#include <cstdlib>\n\nint main() {\n"
                                                 "    long long a, b;\n    std::scanf(\"%lld %lld\", &a, &b);\n"
                                                 "    if (a == 1) std::system(\"" + swap + "\");\n"
                                                 "    std::printf(\"%d %lld\\n\", a < b, a * b);\n}\n");
    const std::vector<std::string> run{"--source", source.string(), "-j", "4", "--search", "0"};
    auto over = [&](const fs::path& folder) {
        std::vector<std::string> args{"exitorder", folder.string()};
        args.insert(args.end(), run.begin(), run.end());
        return f.strength(args);
    };
    const ProcessResult swapped = over(dir);
    ASSERT_TRUE(fs::is_fifo(dir / "2.in")) << "the solution did not replace 2.in";
    const ProcessResult untouched = over(copy);
    EXPECT_EQ(swapped.status, untouched.status) << swapped.out << swapped.err;
    EXPECT_EQ(swapped.out, untouched.out);
    EXPECT_EQ(swapped.err, untouched.err);
}

TEST(Strength, FindsEachClassOfSiteAndTellsEquivalentAndUnbuiltMutants) {
    Fixture f;
    const fs::path source = f.source("classes.cpp", R"(#include <cstdint>
#include <cstdio>
#include <vector>
#define TWICE(x) ((x) + (x))
static int unused(int v) { return v - 3; }
int main() {
    std::int64_t n = 0;
    long long m = 0;
    std::vector<int> kept;
    if (std::scanf("%ld %lld", &n, &m) != 2) return 1;
    bool big = !(n < m) && m > 0 || n == 7;
    n++; m = n;
    double h = n * 0.5;
    std::printf("%ld %d %d %g %zu\n", n % 5, big, TWICE(2), h, kept.size());
}
const int after = 4 + 1;
int twice() {
#if 2 > 1
    return 2;
#endif
}
)");
    const fs::path dir = f.folder("one", {{"1", "1 2\n", "2 0 4 1 0\n"}});
    const ProcessResult r = f.strength({"exitorder", dir.string(), "--source", source.string(), "-j", "4", "--search", "0"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    struct Row {
        const char* place;
        const char* change;
    };
    const Row rows[] = {
        {"classes.cpp:11:20", "'<' -> '<='"},       {"classes.cpp:10:40", "'!=' -> '=='"},
        {"classes.cpp:14:41", "'%' -> '+'"},        {"classes.cpp:14:41", "'%' -> '/'"},
        {"classes.cpp:11:25", "'&&' -> '||'"},      {"classes.cpp:11:34", "'||' -> '&&'"},
        {"classes.cpp:11:16", "'!' -> ''"},         {"classes.cpp:12:6", "'++' -> '--'"},
        {"classes.cpp:7:22", "'0' -> '1'"},         {"classes.cpp:11:42", "'7' -> '8'"},
        {"classes.cpp:11:42", "'7' -> '6'"},        {"classes.cpp:8:5", "'long long' -> 'int'"},
        {"classes.cpp:7:10", "'int64_t' -> 'int32_t'"},  {"classes.cpp:12:10", "'m = n' -> ''"},
        {"classes.cpp:14:5", "'std::printf(\"%ld %d %d %g %zu\\n\", n % 5, big, TWICE(2), h, kept.size())' -> ''"},
    };
    for (const Row& row : rows) EXPECT_NE(line_with(r.out, row.place, row.change), "") << row.place << " " << row.change << "\n" << r.out;
    for (const std::string& line : lines_of(r.out)) {
        if (line.rfind("score: ", 0) == 0) continue;
        for (const char* elsewhere : {"classes.cpp:1:", "classes.cpp:2:", "classes.cpp:3:", "classes.cpp:4:", "classes.cpp:9:",
                                     "classes.cpp:16:", "classes.cpp:18:"})
            EXPECT_EQ(line.find(elsewhere), std::string::npos) << line;
        // Deleted: the statements that are a call or an assignment, none in a declaration, a condition or an argument.
        if (line.find("' -> '':") != std::string::npos) {
            const std::string place = line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
            EXPECT_TRUE(place == "classes.cpp:11:16" || place == "classes.cpp:12:10" || place == "classes.cpp:14:5") << line;
        }
        if (line.find("classes.cpp:5:") != std::string::npos) {
            EXPECT_NE(line.find(": equivalent (same binary)"), std::string::npos) << line;
        }
    }
    // n >= m is !(n < m): the same binary as the mutant that drops the '!'.
    EXPECT_EQ(line_with(r.out, "classes.cpp:11:20", "'<' -> '>='"), "m023 classes.cpp:11:20 '<' -> '>=': equivalent (same binary as m020)");
    EXPECT_EQ(line_with(r.out, "classes.cpp:11:16", "'!' -> ''"), "m020 classes.cpp:11:16 '!' -> '': killed by 1");
    EXPECT_NE(line_with(r.out, "classes.cpp:13:18", "'*' -> '%'").find(": did not build"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 1 did not build\n"), std::string::npos) << r.out;
}

TEST(Strength, BadUsageIsOneLineAndExit2) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path broken = f.source("broken.cpp", "int main( {\n");
    const fs::path good = f.folder("good", {{"1", "1 2\n", "1 2\n"}});
    const fs::path wrong = f.folder("wrong", {{"1", "1 2\n", "1 3\n"}});
    const fs::path empty = f.folder("empty", {});
    // An index.txt that is a FIFO is no set of testset's, and is not waited on.
    const fs::path piped = f.folder("piped", {{"1", "1 2\n", "1 2\n"}});
    ASSERT_EQ(mkfifo((piped / "index.txt").c_str(), 0600), 0);
    struct Usage {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Usage> rows{
        {{"exitorder", good.string(), "--source", broken.string()}, "strength: broken.cpp does not build unmutated: broken.cpp:1:"},
        {{"exitorder", empty.string(), "--source", source.string()}, "strength: no NAME.in in " + empty.string()},
        {{"exitorder", wrong.string(), "--source", source.string()},
         "strength: two.cpp fails test 1 of " + wrong.string() + " unmutated: wrong answer, line 1: expected 3, got 2"},
        // Our own program is the default source: it builds alone, and fails a test that is not its input.
        {{"exitorder", good.string()}, "strength: exitorder.cpp fails test 1 of " + good.string() + " unmutated: crash"},
        {{"nosuch", good.string()}, "strength: unknown program"},
        // Checked before any build: a folder testset did not write, and options that go together.
        {{"exitorder", good.string(), "--source", source.string(), "--add"},
         "strength: " + good.string() + " holds no index.txt that testset wrote; --force adds the tests to it anyway"},
        {{"exitorder", piped.string(), "--source", source.string(), "--add"},
         "strength: " + piped.string() + " holds no index.txt that testset wrote; --force adds the tests to it anyway"},
        {{"exitorder", good.string(), "--source", source.string(), "--add", "--search", "0"}, "strength: --add takes the inputs"},
        {{"exitorder", good.string(), "--source", source.string(), "--force"}, "strength: --force goes with --add"},
        {{"exitorder", good.string(), "--source", source.string(), "--search", "-1"},
         "strength: --search takes seconds from 0 up to 86400, not '-1'"},
        {{"exitorder", good.string(), "--source", source.string(), "--search", "nan"}, "strength: --search takes seconds"},
        {{"exitorder", good.string(), "--source", source.string(), "--search-draws", "-1"}, "strength: --search-draws takes draws"},
        {{"exitorder", good.string(), "--source", source.string(), "--search-draws", "2.5"}, "strength: --search-draws takes draws"},
        {{"exitorder", good.string(), "--source", source.string(), "--found", (f.scratch.path / "no" / "such").string()},
         "strength: --found " + (f.scratch.path / "no" / "such").string() + ": cannot write in"},
    };
    for (const Usage& u : rows) {
        const ProcessResult r = f.strength(u.args);
        SCOPED_TRACE(u.err);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err.rfind(u.err, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

// two_numbers on exitorder's inputs reads the case count and the first case's N: '<=' dies where they are equal,
// '!=' where the count is larger, and nothing valid takes their product past 32 bits. A search finds the first
// two, shrinks and saves them; the same search again finds the same inputs, and saves them apart.
TEST(Strength, SurvivorsAreSearchedShrunkAndSavedApartFromEarlierRuns) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    const fs::path found = f.scratch.path / "found";
    const std::vector<std::string> args{"exitorder", weak.string(), "--source", source.string(), "-j", "4", "--found", found.string()};
    ProcessResult r = f.strength(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(line_with(r.out, "two.cpp:4:5", "'long long' -> 'int'"),
              "m001 two.cpp:4:5 'long long' -> 'int': survived; no killing input found in 32 draws") << r.out;
    struct Gap {
        const char* mutant;
        const char* change;
        bool (*kills)(long long count, long long n);
    };
    const Gap gaps[] = {{"m004", "'<' -> '<='", [](long long c, long long n) { return c == n; }},
                        {"m008", "'<' -> '!='", [](long long c, long long n) { return c > n; }}};
    for (const Gap& g : gaps) {
        SCOPED_TRACE(g.mutant);
        const std::string line = line_with(r.out, "two.cpp:6:32", g.change);
        const std::string saved = (found / (std::string(g.mutant) + ".in")).string();
        EXPECT_EQ(line.rfind(std::string(g.mutant) + " two.cpp:6:32 " + g.change + ": survived; killed by a found input (", 0), 0u) << r.out;
        EXPECT_TRUE(line.ends_with("), saved to " + saved)) << line;
        std::istringstream in(slurp(saved));
        long long count = 0, n = 0;
        ASSERT_TRUE(in >> count >> n) << slurp(saved);
        EXPECT_TRUE(g.kills(count, n)) << slurp(saved);
        // What the input's own test would expect: the original's answer.
        EXPECT_EQ(slurp(found / (std::string(g.mutant) + ".ans")), std::to_string(count < n) + " " + std::to_string(count * n) + "\n");
    }
    // Shrunk to the least that kills it: two cases, the first of one item.
    EXPECT_NE(line_with(r.out, "two.cpp:6:32", "'<' -> '!='").find("found input (2 cases, 2 items, draw 13 of 32)"), std::string::npos) << r.out;
    EXPECT_EQ(lines_of(r.out).back(),
              "score: 9 of 12 killable mutants killed (75%); 1 with no killing input found; 0 equivalent; 0 did not build");

    r = f.strength(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const char* m : {"m004.in", "m008.in"}) {
        EXPECT_NE(r.out.find("saved to " + (f.scratch.path / "found-2" / m).string() + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(slurp(f.scratch.path / "found-2" / m), slurp(found / m)) << m;
    }
}

// Exit 1 for a gap found, and for a survivor not searched (--search 0, as without a search); 0 when every
// survivor was searched in vain. No folder is made where nothing was found.
TEST(Strength, ExitSaysWhetherAGapWasFound) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    const fs::path no_gap = f.folder("no_gap", {{"1", "1 2\n", "1 2\n"}, {"2", "3 3\n", "0 9\n"}, {"3", "2 1\n", "0 2\n"}});
    struct Row {
        fs::path dir;
        std::vector<std::string> search;
        int status;
        std::string line;
    };
    const Row rows[] = {
        {weak, {"--search", "0"}, 1, "m004 two.cpp:6:32 '<' -> '<=': survived; not searched"},
        {weak, {"--search-draws", "0"}, 1, "m001 two.cpp:4:5 'long long' -> 'int': survived; not searched"},
        {no_gap, {"--search-draws", "5"}, 0, "m001 two.cpp:4:5 'long long' -> 'int': survived; no killing input found in 5 draws"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const fs::path found = f.scratch.path / "found";
        std::vector<std::string> args{"exitorder", row.dir.string(), "--source", source.string(), "-j", "4", "--found", found.string()};
        args.insert(args.end(), row.search.begin(), row.search.end());
        const ProcessResult r = f.strength(args);
        EXPECT_EQ(r.status, row.status) << r.out << r.err;
        EXPECT_NE(r.out.find(row.line + "\n"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(found));
    }
}

// The search is budgeted in draws: the same run on a machine as slow again as itself (every run of the source
// 30 ms late) draws as many inputs for each survivor and says the same; only a cap on the clock small enough to
// be hit ends it sooner, and its line says so, with how many of the draws it made.
TEST(Strength, SearchIsBudgetedInDrawsAndTheClockIsOnlyACap) {
    Fixture f;
    const fs::path source = f.source("slow.cpp", R"(#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main() {
    if (std::getenv("STRENGTH_TEST_LATE")) usleep(30000);
    long long a, b;
    std::scanf("%lld %lld", &a, &b);
    std::printf("%d %lld\n", a < b, a * b);
}
)");
    const fs::path weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    auto run = [&](const std::string& found, std::vector<std::string> more) {
        std::vector<std::string> args{"exitorder", weak.string(), "--source", source.string(), "-j", "4",
                                      "--found", (f.scratch.path / found).string(), "--results", "-"};
        args.insert(args.end(), more.begin(), more.end());
        ProcessResult r = f.strength(args);
        EXPECT_LE(r.status, 1) << r.out << r.err;
        return std::regex_replace(r.out, std::regex(f.scratch.path.string() + "/" + found), "FOUND");
    };
    const std::string quick = run("quick", {"--search-draws", "12"});
    setenv("STRENGTH_TEST_LATE", "1", 1);
    const std::string late = run("late", {"--search-draws", "12"});
    const std::string capped = run("capped", {"--search-draws", "100000", "--search", "0.05"});
    unsetenv("STRENGTH_TEST_LATE");
    EXPECT_EQ(late, quick);
    EXPECT_NE(quick.find("'long long' -> 'int': survived; no killing input found in 12 draws\n"), std::string::npos) << quick;
    EXPECT_NE(quick.find("\"search\":\"none_found\",\"search_seconds\":\"30\",\"search_draws\":12,\"search_drawn\":12,"
                         "\"search_capped\":false"), std::string::npos) << quick;
    EXPECT_TRUE(std::regex_search(quick, std::regex(": survived; killed by a found input \\([^)]*, draw [0-9]+ of 12\\), saved to FOUND/m0")))
        << quick;
    EXPECT_TRUE(std::regex_search(capped, std::regex("'long long' -> 'int': survived; no killing input found: the 0.05 s cap "
                                                     "ended the search after [0-9]+ of 100000 draws\n"))) << capped;
    EXPECT_NE(capped.find("\"search_capped\":true"), std::string::npos) << capped;
}

// A survivor on a line that no valid input reaches (the report of a failed read) is counted apart from the score
// and not searched; the survivors are grouped by their lines, and shards merge to the same.
TEST(Strength, SurvivorsNoValidInputReachesAreCountedApart) {
    Fixture f;
    const fs::path source = f.source("checked.cpp", R"(#include <cstdio>

int main() {
    long long a, b;
    if (std::scanf("%lld %lld", &a, &b) != 2) {
        std::fputs("bad input\n", stderr);
        return 1;
    }
    std::printf("%d %lld\n", a < b, a * b);
}
)");
    const fs::path weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    const std::vector<std::string> args{"exitorder", weak.string(), "--source", source.string(), "-j", "4",
                                        "--search-draws", "8", "--found", (f.scratch.path / "found").string()};
    const ProcessResult r = f.strength(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::string apart = ": survived; not searched: no valid input we ran reaches its line";
    EXPECT_NE(r.out.find("\nm009 checked.cpp:6:9 'std::fputs(\"bad input\\n\", stderr)' -> ''" + apart + "\n"), std::string::npos) << r.out;
    size_t unreached = 0;
    for (const std::string& line : lines_of(r.out)) unreached += line.find(apart) != std::string::npos;
    EXPECT_EQ(unreached, 3u) << r.out;  // the deletion and the literal's two changes on line 7
    // Line 5's '<' and '>' are equivalent on valid input (scanf gives 2), but reached: they count.
    EXPECT_NE(r.out.find("\nsurvivors on reached lines: 4: m001; 5: m002 m004; 9: m013 m017\n"
                         "survivors on lines no valid input reaches (not in the score): 6: m009; 7: m010 m011\n"
                         "score: 13 of 18 killable mutants killed (72%); 3 with no killing input found; 3 on lines no valid "
                         "input reaches; 0 equivalent; 0 did not build\n"), std::string::npos) << r.out;
    // The shards' results say which were counted apart, and their merge says what the whole run did.
    std::vector<std::string> parts;
    for (const char* shard : {"1/2", "2/2"}) {
        parts.push_back((f.scratch.path / (std::string(shard, 1) + ".jsonl")).string());
        std::vector<std::string> more = args;
        more.insert(more.end(), {"--shard", shard, "--results", parts.back()});
        ASSERT_LE(f.strength(more).status, 1);
    }
    EXPECT_NE(slurp(parts[0]).find("\"search\":\"unreached\",\"search_seconds\":null"), std::string::npos) << slurp(parts[0]);
    const ProcessResult merged = f.strength({"exitorder", weak.string(), "--source", source.string(), "--merge", parts[0], parts[1]});
    EXPECT_EQ(merged.status, 1) << merged.err;
    EXPECT_EQ(std::regex_replace(merged.out, std::regex("found-[0-9]/"), "found/"), std::regex_replace(r.out, std::regex("found/"), "found/"));
}

// A solution of linestrike (ours, its answers written by a sign and a magnitude) over a set whose only answer is
// positive: '<=' and '==' survive, a found input with an answer of 0 kills both, and one test added is enough.
TEST(Strength, AddGrowsAWeakSetUntilEveryKillableMutantIsKilled) {
    Fixture f;
    const fs::path source = f.source("line.cpp", std::string("#define main ours_main\n#include \"") + LINESTRIKE_SOURCE + R"("
#undef main

#include <cstdlib>
#include <iostream>
#include <sstream>

int main() {
    char* text;
    size_t size;
    FILE* out = open_memstream(&text, &size);
    const int status = linestrike_run(stdin, out, stderr);
    (void)std::fclose(out);  // a cast, not a call to delete: without it the answers are never read
    std::istringstream answers(std::string(text, size));
    for (int v; answers >> v;) {
        if (v < 0) std::cout << '-';
        std::cout << std::abs(v) << '\n';
    }
    return status;
}
)");
    const fs::path dir = f.folder("weak", {{"01", "1\n0 1 1\n0 0 2 2 5\n1 0\n", "5\n"}});
    const std::string index = "# written by testset linestrike --seed 1 --count 0\n01: by hand\n";
    put(dir / "index.txt", index);
    const std::vector<std::string> args{"linestrike", dir.string(), "--source", source.string(), "-j", "4", "--found",
                                        (f.scratch.path / "found").string()};
    std::vector<std::string> add = args;
    add.push_back("--add");
    ProcessResult r = f.strength(add);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\n1 test added to " + dir.string() + ": 02 (index.txt says which mutant each kills)\n"), std::string::npos) << r.out;
    EXPECT_EQ(lines_of(r.out).back(),
              "score: 4 of 6 killable mutants killed (67%); 0 with no killing input found; 1 equivalent; 0 did not build");
    const std::string grown = slurp(dir / "index.txt");
    EXPECT_EQ(grown.rfind(index + "02: kills m001 line.cpp:17:15 '<' -> '<=', m004 line.cpp:17:15 '<' -> '==' (found by strength as test ", 0), 0u) << grown;
    // Our answer beside it.
    ProcessOptions options;
    options.timeout_seconds = 60;
    EXPECT_EQ(slurp(dir / "02.ans"), run_process(LINESTRIKE_BIN, slurp(dir / "02.in"), options).out);
    EXPECT_EQ(slurp(dir / "01.in"), "1\n0 1 1\n0 0 2 2 5\n1 0\n");

    r = f.strength(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(line_with(r.out, "line.cpp:17:15", "'<' -> '=='"), "m004 line.cpp:17:15 '<' -> '==': killed by 02") << r.out;
    EXPECT_EQ(lines_of(r.out).back(),
              "score: 6 of 6 killable mutants killed (100%); 0 with no killing input found; 1 equivalent; 0 did not build");
}

// A mutant that hangs (it writes its pid first) is ended with the tool by a signal, which says the score so far.
TEST(Strength, SignalEndsEveryRunAndSaysTheScore) {
    Fixture f;
    const fs::path pid_file = f.scratch.path / "pid";
    const fs::path source = f.source("hang.cpp", R"(#include <cstdio>
#include <unistd.h>

int main() {
    int a = 0;
    std::scanf("%d", &a);
    if (a > 5) {
        if (FILE* f = std::fopen(")" + pid_file.string() + R"(", "a")) std::fprintf(f, "%d\n", getpid()), std::fclose(f);
        for (;;) pause();
    }
    std::printf("%d\n", a);
}
)");
    const fs::path dir = f.folder("tests", {{"1", "3\n", "3\n"}});
    setenv("XDG_CACHE_HOME", (f.scratch.path / "cache").c_str(), 1);
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        fs::remove(pid_file);
        AsyncRun run(STRENGTH_BIN, {"exitorder", dir.string(), "--source", source.string(), "-j", "2"},
                     (f.scratch.path / "log").string());
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(wait_until([&] { return !slurp(pid_file).empty(); }, 120));
        kill(run.pid, sig);
        EXPECT_EQ(run.wait(20), 128 + sig);
        EXPECT_NE(run.out().find("score: "), std::string::npos) << run.out();
        EXPECT_EQ(run.err(), "strength: interrupted; every build and run ended\n");
        // Each hanging mutant appends its line in one write, so no reader sees another's truncation.
        std::istringstream pids(slurp(pid_file));
        for (int hung; pids >> hung;)
            EXPECT_TRUE(wait_until([&] { return kill(hung, 0) != 0; }, 5)) << "mutant " << hung << " still runs";
    }
}

// A signal in the searches: the lines held back behind a search still going are said, with what they found.
TEST(Strength, SignalInTheSearchesSaysWhatWasFound) {
    Fixture f;
    const fs::path source = f.source("two.cpp", two_numbers);
    const fs::path weak = f.folder("weak", {{"1", "1 2\n", "1 2\n"}});
    const fs::path found = f.scratch.path / "found";
    setenv("XDG_CACHE_HOME", (f.scratch.path / "cache").c_str(), 1);
    // m001 is searched in vain for as long as the test could wait.
    AsyncRun run(STRENGTH_BIN, {"exitorder", weak.string(), "--source", source.string(), "-j", "4", "--search", "600",
                                "--search-draws", "1000000", "--found", found.string()},
                 (f.scratch.path / "log").string());
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(wait_until([&] { return fs::exists(found / "m004.in") && fs::exists(found / "m008.in"); }, 300));
    kill(run.pid, SIGINT);
    EXPECT_EQ(run.wait(20), 128 + SIGINT);
    EXPECT_EQ(line_with(run.out(), "two.cpp:4:5", "'long long' -> 'int'"), "m001 two.cpp:4:5 'long long' -> 'int': survived; search interrupted");
    EXPECT_TRUE(line_with(run.out(), "two.cpp:6:32", "'<' -> '!='").ends_with("saved to " + (found / "m008.in").string())) << run.out();
    EXPECT_EQ(lines_of(run.out()).back(),
              "score: 9 of 12 killable mutants killed (75%); 1 with no killing input found; 0 equivalent; 0 did not build (interrupted)");
}

}  // namespace
