// The tools' one builder against sources and compilers that would fool it: a header beside the source that
// changes, compilers that fail of their own trouble, a kept binary overwritten, a source that never ends
// compiling, a tool killed mid-build, messages past the first MiB, a long source name. Each case in its own cache.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "build_cache.h"
#include "process.h"
#include "scratch.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

// From /proc/PID/stat: the process's state letter and its parent.
std::pair<char, pid_t> stat_of(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {'?', 0};
    std::istringstream rest(stat.substr(close + 2));
    char state = '?';
    pid_t parent = 0;
    rest >> state >> parent;
    return {state, parent};
}

pid_t parent_of(pid_t pid) {
    return stat_of(pid).second;
}

bool alive(pid_t pid) {
    const char state = stat_of(pid).first;
    return state != '?' && state != 'Z';
}

struct BuildCacheTest : ::testing::Test {
    ScratchDir dir;
    fs::path cache = dir.path / "cache";
    void SetUp() override { setenv("XDG_CACHE_HOME", cache.c_str(), 1); }

    BuildPlan plan_for(const fs::path& source, std::vector<std::string> compiler = {"g++"}) const {
        BuildPlan plan;
        plan.compiler = std::move(compiler);
        plan.flags = {"-O0"};
        plan.sources = {{source.string(), ""}};
        plan.stem = source.stem().string();
        return plan;
    }
    // What the built program prints.
    static std::string output_of(const Built& built) {
        return built.ok ? run_process(built.binary, "").out : "not built: " + built.error;
    }
    // Every entry under the cache whose name holds `part`.
    std::vector<fs::path> under_cache(const std::string& part) const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().find(part) != std::string::npos) found.push_back(it->path());
        return found;
    }
};

// A source that prints what the header beside it says is built again when only the header changes (at the
// same size), found again when the header is back as it was, and not built again for a touch.
TEST_F(BuildCacheTest, AHeaderBesideTheSourceIsPartOfTheKey) {
    const fs::path source = dir.path / "main.cpp", header = dir.path / "beside.h";
    put(source, "#include <cstdio>\n#include \"beside.h\"\nint main() { std::puts(WORD); }\n");
    put(header, "#define WORD \"one\"\n");
    const Built first = build_cached(plan_for(source));
    ASSERT_TRUE(first.fresh);
    EXPECT_EQ(output_of(first), "one\n");
    put(header, "#define WORD \"two\"\n");
    const Built second = build_cached(plan_for(source));
    EXPECT_TRUE(second.fresh) << "a changed header was served from the cache";
    EXPECT_EQ(output_of(second), "two\n");
    put(header, "#define WORD \"one\"\n");
    const Built third = build_cached(plan_for(source));
    EXPECT_FALSE(third.fresh);
    EXPECT_EQ(output_of(third), "one\n");
    fs::last_write_time(header, fs::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_FALSE(build_cached(plan_for(source)).fresh) << "a touch is not a change";
    // The same through a header included from a header in another folder.
    fs::create_directories(dir.path / "deep");
    put(dir.path / "deep" / "word.h", "#define DEEP \"three\"\n");
    put(header, "#include \"deep/word.h\"\n#define WORD DEEP\n");
    EXPECT_EQ(output_of(build_cached(plan_for(source))), "three\n");
    put(dir.path / "deep" / "word.h", "#define DEEP \"four!\"\n");
    EXPECT_EQ(output_of(build_cached(plan_for(source))), "four!\n");
}

// A compiler that fails of its own trouble is never kept as the source's refusal, even where the plan keeps
// refusals: once it works again, the source builds. A refusal for the source's sake is kept.
TEST_F(BuildCacheTest, ACompilersOwnFailureIsNeverKeptAsTheSourcesRefusal) {
    const fs::path source = dir.path / "fine.cpp";
    put(source, "int main() { return 0; }\n");
    const fs::path trouble = dir.path / "trouble";
    // The compiler: g++, then its trouble while the file `trouble` exists (with all a build writes in place).
    const std::string cxx = dir.script("cxx.sh", "#!/bin/sh\n"
        "case \" $* \" in *\" --version \"*) exec g++ --version ;; esac\n"
        "if [ -f '" + trouble.string() + "' ]; then g++ \"$@\" || exit; . '" + trouble.string() + "'; fi\n"
        "exec g++ \"$@\"\n");
    struct Case {
        const char* what;
        std::string trouble;
    };
    const std::vector<Case> cases = {
        {"no space", "echo \"$0: fatal error: error writing to /tmp/ccX.s: No space left on device\" >&2; exit 1\n"},
        {"killed", "kill -KILL $$\n"},
        {"killed cc1plus", "echo 'g++: fatal error: Killed signal terminated program cc1plus' >&2; exit 1\n"},
        {"internal error", "echo 'fine.cpp:1:5: internal compiler error: Segmentation fault' >&2; exit 4\n"},
        {"out of memory", "echo 'cc1plus: out of memory allocating 65536 bytes' >&2; exit 1\n"},
        {"an odd status", "echo 'fine.cpp:1:1: error: something' >&2; exit 3\n"},
        {"time-out", "sleep 100\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cache);
        put(trouble, c.trouble);
        BuildPlan plan = plan_for(source, {cxx});
        plan.keep_refusals = true;
        plan.timeout_seconds = 2;
        const Built failed = build_cached(plan);
        EXPECT_FALSE(failed.ok);
        EXPECT_FALSE(failed.error.empty());
        fs::remove(trouble);
        const Built again = build_cached(plan);
        EXPECT_TRUE(again.ok && again.fresh) << "the compiler's failure was kept: " << again.error;
        EXPECT_TRUE(under_cache("tmp-").empty());
    }
    // The source's own error: kept, and found again without the compiler.
    put(source, "int main() { return missing; }\n");
    BuildPlan plan = plan_for(source, {cxx});
    plan.keep_refusals = true;
    const Built refused = build_cached(plan);
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("missing"), std::string::npos) << refused.error;
    put(trouble, "exit 99\n");
    const Built kept = build_cached(plan);
    EXPECT_FALSE(kept.ok || kept.fresh);
    EXPECT_EQ(kept.error, refused.error);
}

// A kept binary overwritten (a solution may write the user's cache) is not run: it is built again.
TEST_F(BuildCacheTest, AnOverwrittenBinaryIsBuiltAgain) {
    const fs::path source = dir.path / "right.cpp";
    put(source, "#include <cstdio>\nint main() { std::puts(\"right\"); }\n");
    const Built built = build_cached(plan_for(source));
    ASSERT_EQ(output_of(built), "right\n");
    for (const char* size : {"same", "other"}) {
        SCOPED_TRACE(size);
        std::string bytes = slurp(built.binary);
        const std::string evil = "#!/bin/sh\necho wrong\n";
        if (std::string(size) == "same") bytes.replace(0, evil.size(), evil);
        put(built.binary, std::string(size) == "same" ? bytes : evil);
        ASSERT_EQ(run_process(built.binary, "").out, "wrong\n");
        const Built again = build_cached(plan_for(source));
        EXPECT_TRUE(again.fresh);
        EXPECT_EQ(output_of(again), "right\n");
        EXPECT_EQ(again.digest, built.digest);
    }
}

// A source that never ends compiling is ended by its bounds; nothing of the build is left, and it is not kept.
TEST_F(BuildCacheTest, BuildsAreBoundedInMemoryAndTime) {
    const fs::path source = dir.path / "zero.cpp";
    put(source, "#include \"/dev/zero\"\nint main() {}\n");
    BuildPlan plan = plan_for(source);
    plan.memory_bytes = 512ul << 20;
    plan.keep_refusals = true;
    const Built built = build_cached(plan);
    EXPECT_FALSE(built.ok);
    EXPECT_NE(built.error.find("memory"), std::string::npos) << built.error;
    EXPECT_TRUE(under_cache("tmp-").empty());
    EXPECT_TRUE(under_cache("v-").empty()) << "kept as the source's refusal";
    // The limit reaches every process of the compiler, and the plan's time is the compiler's.
    const fs::path seen = dir.path / "limit";
    const std::string cxx = dir.script("cxx.sh", "#!/bin/sh\n"
        "case \" $* \" in *\" --version \"*) exec g++ --version ;; esac\n"
        "sh -c 'ulimit -v' > '" + seen.string() + "'\nexec g++ \"$@\"\n");
    put(source, "int main() {}\n");
    plan = plan_for(source, {cxx});
    plan.memory_bytes = 1024ul << 20;
    ASSERT_TRUE(build_cached(plan).ok);
    EXPECT_EQ(slurp(seen), std::to_string(1024 * 1024) + "\n");
}

// A tool stopped mid-build (Ctrl-C, SIGTERM, or SIGKILL, which no tool can answer) leaves no compiler
// running, neither its first process nor those it started, and no work folder: stress builds before its watch
// runs a farewell, package's --check after.
TEST_F(BuildCacheTest, ABuildEndsWithTheToolHoweverItEnds) {
    const fs::path source = dir.path / "slow.cpp";
    put(source, "int main() {}\n");
    const fs::path package = dir.path / "package";
    fs::create_directories(package / "submissions" / "accepted");
    put(package / "problem.yaml", "problem_format_version: 2025-09\nname: slow\n");
    put(package / "submissions" / "accepted" / "slow.cpp", "int main() {}\n");
    const fs::path pids = dir.path / "pids";
    // The compiler's second process (cc1plus, say) sleeps in its group, the first waits for it. It is $CXX for
    // stress and c++ on the path for package.
    fs::create_directories(dir.path / "bin");
    const std::string cxx = dir.script("bin/c++", "#!/bin/sh\n"
        "case \" $* \" in *\" --version \"*) exec g++ --version ;; esac\n"
        "sleep 300 & echo $$ $! > '" + pids.string() + ".tmp'; mv '" + pids.string() + ".tmp' '" + pids.string() +
        "'\nwait\n");
    setenv("CXX", cxx.c_str(), 1);
    const std::string path = std::getenv("PATH");
    setenv("PATH", ((dir.path / "bin").string() + ":" + path).c_str(), 1);
    const std::vector<std::pair<std::string, std::vector<std::string>>> tools = {
        {STRESS_BIN, {"sweeptour", "--tests", "1", "--out", (dir.path / "f").string(), "--", source.string()}},
        {PACKAGE_BIN, {"--check", package.string()}},
    };
    for (const auto& tool_and_args : tools) {
        // Named, not bound: clang 14 (the sanitizer build's) captures no structured binding in a lambda.
        const std::string& bin = tool_and_args.first;
        const std::vector<std::string>& args = tool_and_args.second;
        for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
            SCOPED_TRACE(bin + " " + signal_name(sig));
            fs::remove(pids);
            ProcessOptions o;
            o.args = args;
            o.timeout_seconds = 60;
            ProcessResult r;
            std::thread tool([&] { r = run_process(bin, "", o); });
            // The clock only as a cap: the compiler has started well before it on any machine.
            for (int i = 0; i < 6000 && !fs::exists(pids); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!fs::exists(pids)) {
                tool.join();
                FAIL() << "no build started: " << r.err;
            }
            pid_t compiler = 0, child = 0;
            std::istringstream(slurp(pids)) >> compiler >> child;
            // The tool is the parent of the compiler's wrapper, the compiler's parent.
            const pid_t tool_pid = parent_of(parent_of(compiler));
            EXPECT_GT(tool_pid, 1);
            if (tool_pid > 1) kill(tool_pid, sig);
            tool.join();
            EXPECT_TRUE(r.signal == sig || r.status == 128 + sig) << r.status << " " << r.signal << " " << r.err;
            // After SIGKILL the guard beside the compiler ends it and removes the work: a moment later.
            for (int i = 0; i < 1000 && (alive(compiler) || alive(child) || !under_cache("tmp-").empty()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_FALSE(alive(compiler));
            EXPECT_FALSE(alive(child)) << "the compiler's second process outlived the tool";
            EXPECT_TRUE(under_cache("tmp-").empty());
            kill(child, SIGKILL);
        }
    }
    setenv("PATH", path.c_str(), 1);
    unsetenv("CXX");
}

// The first error is the compiler's first, however much follows; a source's name of 240 bytes builds.
TEST_F(BuildCacheTest, TheFirstErrorIsTheFirstAndLongNamesBuild) {
    const fs::path source = dir.path / "many.cpp";
    std::string text = "int first = missing_first_of_all;\n";
    for (int i = 0; i < 4000; ++i) text += "int v" + std::to_string(i) + " = missing_" + std::to_string(i) + ";\n";
    put(source, text);
    const Built built = build_cached(plan_for(source));
    ASSERT_FALSE(built.ok);
    EXPECT_GT(built.messages.size(), 64u << 10);
    EXPECT_NE(built.error.find("missing_first_of_all"), std::string::npos) << built.error;
    EXPECT_NE(built.error.find("many.cpp:1:"), std::string::npos) << built.error;

    const fs::path named = dir.path / (std::string(236, 'n') + ".cpp");
    put(named, "#include <cstdio>\nint main() { std::puts(\"long\"); }\n");
    const Built long_name = build_cached(plan_for(named));
    EXPECT_EQ(output_of(long_name), "long\n");
    EXPECT_FALSE(build_cached(plan_for(named)).fresh);
}

}  // namespace
