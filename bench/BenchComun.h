/*
 * Header-only helpers a benchmark driver uses to run a child with its standard output and error
 * sent to files, reading the child's wall time and the peak resident memory the kernel reports for
 * it, next to the driver's own peak and line counts of output files. spawn returns a Spawned
 * record whose error holds either the spawn failure or the child's standard error text.
 */
#pragma once

// What the benchmarks share: child processes timed as a user waits for them,
// their peak memory, and medians.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

inline long peakRssKib()
{
    // VmHWM is this process's resident high-water mark in KiB; -1 when the file or the line cannot
    // be read.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

struct Spawned
{
    bool ok = false;
    double wallMs = 0;
    long maxRssKib = 0;
    std::string error;
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In pieces: isql-fb's text of the large table would otherwise raise the
// driver's peak, which the kernel then counts into every later child.
inline long long countLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    long long lines = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // gcount covers the short last read, so a final partial block is counted too; a file that
        // cannot be opened gives 0.
        lines += std::count(buffer.data(), buffer.data() + in.gcount(), '\n');
    }
    return lines;
}

// Wall time from before the spawn to after the reap: what a user waits for.
inline Spawned spawn(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err)
{
    Spawned result;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both files are truncated, so each run leaves only its own output; err is read back when the
    // child fails.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns the error number instead of setting errno, so rc is what strerror
        // gets.
        result.error = argv[0] + ": " + std::strerror(rc);
        return result;
    }
    int status = 0;
    rusage usage{};
    // Retried only on EINTR; the reap fills usage, whose ru_maxrss is the reaped child's peak in
    // KiB on Linux.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto t1 = std::chrono::steady_clock::now();
    result.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    result.maxRssKib = usage.ru_maxrss;
    // A child ended by a signal counts as failed, like a nonzero exit.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ok)
        result.error = argv[0] + " failed: " + readFile(err);
    return result;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Sorted copy: {3,1,2} gives 2; {4,1,3,2} gives (2 + 3) / 2 = 2.5; an empty list gives 0.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline long selfRssKib()
{
    rusage usage{};
    // The driver's own peak; unlike the value wait4 fills in, it counts no child.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace bench
