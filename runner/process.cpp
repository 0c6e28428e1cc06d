#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::string temp_path() {
    char name[] = "/tmp/solver-test-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return name;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

ProcessResult run_process(const std::string& exe, const std::string& input, const ProcessOptions& options) {
    std::string in_path = temp_path();
    std::string out_path = options.stdout_path.empty() ? temp_path() : options.stdout_path;
    std::string err_path = temp_path();
    {
        std::ofstream f(in_path, std::ios::binary);
        f << input;
    }
    ProcessResult result;
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (options.address_limit == 0) {
        // posix_spawn does not copy this process's page tables, which a sanitized test process makes slow.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, in_path.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
    } else {
        pid = fork();
        if (pid == 0) {
            int in = open(in_path.c_str(), O_RDONLY);
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            rlimit lim{options.address_limit, options.address_limit};
            setrlimit(RLIMIT_AS, &lim);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    if (pid < 0) return result;
    auto start = std::chrono::steady_clock::now();
    int wstatus = 0;
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > options.timeout_seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    if (options.stdout_path.empty()) {
        result.out = slurp(out_path);
        std::remove(out_path.c_str());
    }
    result.err = slurp(err_path);
    std::remove(in_path.c_str());
    std::remove(err_path.c_str());
    return result;
}
