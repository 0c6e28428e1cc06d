// Solutions that fight the runner, for its tests. Every process of theirs ends by itself within a minute, so
// a runner that fails to end them leaves no lasting litter. The last argument is a marker that the tests find
// in /proc/PID/cmdline; every process here is a fork of the first, so it carries it too.
//   escape HOW LEADER OUTPUT MARKER  a descendant leaves the group (HOW: setsid, setpgid, double: a grandchild
//                                     calls setsid and its parent exits, leapfrog: a chain of such grandchildren
//                                     that never rests, nested: a chain of four escapees, each the parent of the
//                                     next, all alive), prints "pid N", keeps or closes its output
//                                     (OUTPUT: keeps, closes) and sleeps; then the leader exits or spins
//   daemon MARKER                     a daemon that holds standard output leaves, then the leader writes 256 KiB
//   spin HOW MARKER                   ignores every signal and spins, after calling setsid (HOW: setsid), joining
//                                     its parent's group (join), or neither (plain)
//   memory MIB                        touches MIB MiB, then exits
//   flood MIB FILL PROGRAM [ARGS...]  PROGRAM answers (on this standard input), then MIB MiB more follow (FILL:
//                                     spaces, or tokens: "1\n" again and again), written from a 64 KiB buffer
//   sibling MARKER [PROGRAM ARGS...]  clone(CLONE_PARENT) makes a sibling, a child of our parent, that calls setsid,
//                                     closes every output and sleeps; then the leader runs PROGRAM (or exits 0)
//   flaky PROGRAM [ARGS...]           one run in four (by /dev/urandom) answers 0 and exits 0; the others run
//                                     PROGRAM, so a right PROGRAM makes a solution that is wrong now and then
//   mapped PROGRAM [ARGS...]          maps its standard input, as a solution reading a judge's file may (on a pipe
//                                     that fails: it says so and exits 1), then runs PROGRAM on that same file
//   sighting N CASES DIR PROGRAM [ARGS...]
//                                     answers 0 on every run of an input of more than CASES cases, and on the Nth
//                                     run of any other (its runs counted in DIR); else gives the input to PROGRAM
#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);

bool in_time() {
    return std::chrono::steady_clock::now() < give_up;
}

void write_all(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

void ignore_signals() {
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_IGN);
}

void close_output() {
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    close(null);
}

[[noreturn]] void spin() {
    volatile unsigned long n = 0;
    while (in_time()) n = static_cast<unsigned long>(n) + 1;
    _exit(0);
}

[[noreturn]] void doze() {
    while (in_time()) usleep(10000);
    _exit(0);
}

// The escapee's part: leave the group, say who it is, tell the leader it may go on.
[[noreturn]] void escapee(const std::string& how, bool keep_output, int ready) {
    if (how == "setpgid") setpgid(0, 0);
    else setsid();
    ignore_signals();
    // Each one is handed to the runner only once the one above it has died.
    for (int depth = 0; how == "nested" && depth < 3; ++depth) {
        if (fork() != 0) doze();
        setsid();
    }
    write_all(1, "pid " + std::to_string(getpid()) + "\n");
    if (!keep_output) close_output();
    write_all(ready, "x");
    close(ready);
    if (how != "leapfrog") doze();
    while (in_time()) {
        pid_t next = fork();
        if (next != 0) _exit(0);
        setsid();
    }
    _exit(0);
}

int escape(const std::string& how, const std::string& leader, const std::string& output) {
    int ready[2];
    if (pipe(ready) != 0) return 3;
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        if (how == "double" || how == "leapfrog") {
            if (fork() != 0) _exit(0);
        }
        escapee(how, output == "keeps", ready[1]);
    }
    close(ready[1]);
    // The end of the pipe without a word is an escapee the runner killed already: while several runs go, one
    // that left its group and closed its output names no run, and any run's sweep may end it.
    char byte;
    if (read(ready[0], &byte, 1) < 0) return 3;
    if (how == "double" || how == "leapfrog") waitpid(child, nullptr, 0);
    if (leader == "spins") spin();
    return 0;
}

int daemon_holding_output() {
    int ready[2];
    if (pipe(ready) != 0) return 3;
    pid_t child = fork();
    if (child == 0) {
        setsid();
        ignore_signals();
        write_all(ready[1], std::to_string(getpid()));
        close(ready[1]);
        doze();
    }
    close(ready[1]);
    char pid[32] = {};
    if (read(ready[0], pid, sizeof pid - 1) <= 0) return 3;
    std::string answer = "pid " + std::string(pid) + "\n";
    for (int line = 0; line < 4096; ++line) answer += std::string(63, static_cast<char>('a' + line % 26)) + "\n";
    write_all(1, answer);
    return 0;
}

int spin_leader(const std::string& how) {
    ignore_signals();
    if (how == "setsid") setsid();
    if (how == "join") setpgid(0, getpgid(getppid()));
    spin();
}

int touch_memory(long mib) {
    std::vector<char> block(static_cast<size_t>(mib) << 20);
    std::memset(block.data(), 1, block.size());
    volatile char last = block.back();
    return last == 1 ? 0 : 1;
}

// Not our child, so nothing here can wait for it: it says through a pipe when it is on its own.
int sibling(char** program) {
    int ready[2];
    if (pipe(ready) != 0) return 3;
    const long pid = syscall(SYS_clone, CLONE_PARENT, nullptr, nullptr, nullptr, 0);
    if (pid < 0) return 3;
    if (pid == 0) {
        close(ready[0]);
        setsid();
        ignore_signals();
        close_output();
        write_all(ready[1], "x");
        close(ready[1]);
        doze();
    }
    close(ready[1]);
    char byte;
    if (read(ready[0], &byte, 1) != 1) return 3;
    close(ready[0]);
    if (!*program) return 0;
    execvp(program[0], program);
    return 3;
}

int flood(long mib, const std::string& fill, char** program) {
    const pid_t child = fork();
    if (child == 0) {
        execvp(program[0], program);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0) return 3;
    std::string block(64 << 10, ' ');
    if (fill == "tokens")
        for (size_t i = 0; i < block.size(); i += 2) block[i] = '1', block[i + 1] = '\n';
    for (long k = 0; k < mib * 16; ++k) write_all(1, block);
    return 0;
}

// Drawn from /dev/urandom, not the PID: runs started one after another get PIDs in step.
int flaky(char** program) {
    unsigned char byte = 0;
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0 || read(fd, &byte, 1) != 1) return 3;
    close(fd);
    if (byte % 4 == 0) {
        write_all(1, "0\n");
        return 0;
    }
    execvp(program[0], program);
    return 3;
}

// input on a pipe to PROGRAM, its output ours; its exit status.
int run_on(const std::string& input, char** program) {
    int p[2];
    if (pipe(p) != 0) return 3;
    const pid_t child = fork();
    if (child == 0) {
        dup2(p[0], 0);
        close(p[0]);
        close(p[1]);
        execvp(program[0], program);
        _exit(3);
    }
    close(p[0]);
    write_all(p[1], input);
    close(p[1]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

int sighting(long wrong_run, long cases, const std::string& dir, char** program) {
    std::string input;
    char buffer[65536];
    for (ssize_t got; (got = read(0, buffer, sizeof buffer)) > 0;) input.append(buffer, static_cast<size_t>(got));
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : input) hash = (hash ^ c) * 1099511628211ULL;
    // Run R of an input is the one that makes its note R (O_EXCL: each note is made once).
    long run = 1;
    for (;; ++run) {
        const std::string note = dir + "/" + std::to_string(hash) + "." + std::to_string(run);
        const int fd = open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            break;
        }
        if (errno != EEXIST) return 3;
    }
    if (std::atol(input.c_str()) > cases || run == wrong_run) {
        write_all(1, "0\n");
        return 0;
    }
    return run_on(input, program);
}

}  // namespace

int mapped(char** program) {
    struct stat st {};
    if (fstat(0, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "hostile: standard input is no file to map\n");
        return 1;
    }
    if (st.st_size > 0) {
        void* at = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, 0, 0);
        if (at == MAP_FAILED) {
            std::fprintf(stderr, "hostile: cannot map standard input: %s\n", std::strerror(errno));
            return 1;
        }
        munmap(at, static_cast<size_t>(st.st_size));
    }
    execvp(program[0], program);
    return 3;
}

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 5 && a[0] == "escape") return escape(a[1], a[2], a[3]);
    if (a.size() == 2 && a[0] == "daemon") return daemon_holding_output();
    if (a.size() == 3 && a[0] == "spin") return spin_leader(a[1]);
    if (a.size() >= 2 && a[0] == "sibling") return sibling(argv + 3);
    if (a.size() >= 2 && a[0] == "flaky") return flaky(argv + 2);
    if (a.size() >= 2 && a[0] == "mapped") return mapped(argv + 2);
    if (a.size() >= 5 && a[0] == "sighting") return sighting(std::atol(argv[2]), std::atol(argv[3]), a[3], argv + 5);
    if (a.size() >= 4 && a[0] == "flood") return flood(std::atol(a[1].c_str()), a[2], argv + 4);
    if (a.size() == 2 && a[0] == "memory") return touch_memory(std::atol(a[1].c_str()));
    std::fprintf(stderr, "hostile: unknown mode\n");
    return 2;
}
