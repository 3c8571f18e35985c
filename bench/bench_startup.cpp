// Start-up to a visible window (mapped, framed by the window manager and
// painted), and peak memory, of whole programs run side by side:
//   bench_startup PROBE RUNS NAME=PROGRAM [NAME=PROGRAM ...]
// Each round starts every program once, in turn (every other round in the
// opposite order, so neither always goes first), after one round not counted
// that warms the caches. For one start the clock runs from just before the fork
// to the moment the program's window is up, as the preloaded PROBE
// (firstframe_probe.so) reports it, with the moments each step on the way
// ended. The program is then left
// alone for a moment, so that what it does right after its first frame counts
// too, and ended with SIGTERM; its peak resident memory is the maximum resident
// set size the kernel reports for it when it is reaped.
// Also notes how much of the start the program spent on a processor, up to the
// moment its frame was seen (all threads; the rest is waiting, mostly on the X
// server and the window manager).
// Prints two lines per program:
//   NAME median-ms min-ms max-ms median-KiB min-KiB max-KiB median-cpu-ms off-centre-px
//   NAME-steps loaded before-qt qt form show wm paint up
// off-centre-px is the farthest the frame's centre stood off the screen's
// centre when the window was up, at any start. The steps are the medians of
// each start's own time, in ms, up to: the libraries loaded (loaded), Qt's
// application object begun (before-qt: what the program does before Qt) and
// made (qt), the window asked to show (form: the style, the accessibility and
// the form), the window handed to the window manager (show: its native window,
// the centring), framed and mapped (wm: the window manager's part), the first
// frame drawn (paint), and the window seen up (up: the wait for the window
// manager still to frame a window already painted); one the probe did not see
// counts as 0.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FrameTimeoutMs = 10'000;
constexpr int SettleMs = 300;

// The moments the probe reports, in the order the program passes them.
const char *const Moments[] = {"loaded", "qt0", "qt", "show", "map", "mapped", "frame", "up"};
constexpr std::size_t MomentCount = std::size(Moments);

struct Program
{
    std::string Name;
    std::string Path;
    std::vector<double> Ms;
    std::vector<double> CpuMs;
    std::vector<long> KiB;
    std::vector<double> Steps[MomentCount];
    double OffCentre = 0;
};

struct Start
{
    double Ms = -1;
    double CpuMs = -1;
    long KiB = -1;
    // From the fork, in ms; 0 for one the probe did not see.
    double At[MomentCount] = {};
    double OffCentre = 0;
};

// The probe's line: NAME=VALUE pairs.
double valueIn(const std::string &line, const std::string &name)
{
    const std::string key = ' ' + name + '=';
    const std::size_t at = (' ' + line).find(key);
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + key.size() - 1);
}

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The time all threads of a process have run on a processor so far, from the
// first field of each thread's schedstat.
double cpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    double ns = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + '/' + entry->d_name + "/schedstat");
        double onCpu = 0;
        if (stat >> onCpu)
            ns += onCpu;
    }
    closedir(dir);
    return ns / 1e6;
}

// Reads the probe's line; empty when the program ended or timed out without a frame.
std::string readProbeLine(int fd)
{
    std::string line;
    const long long deadline = nowNs() + FrameTimeoutMs * 1'000'000LL;
    for (;;) {
        const long long left = (deadline - nowNs()) / 1'000'000;
        if (left <= 0)
            return {};
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        char buffer[512];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        line.append(buffer, std::size_t(got));
        if (line.find('\n') != std::string::npos)
            return line;
    }
}

Start startOnce(const std::string &probe, const std::string &path)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const long long t0 = nowNs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        close(pipeFds[0]);
        setenv("ZORVEL_FIRSTFRAME_FD", std::to_string(pipeFds[1]).c_str(), 1);
        setenv("LD_PRELOAD", probe.c_str(), 1);
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
        std::perror(path.c_str());
        _exit(127);
    }
    close(pipeFds[1]);
    const std::string line = readProbeLine(pipeFds[0]);
    close(pipeFds[0]);
    const bool framed = valueIn(line, "up") > 0;

    Start start;
    if (framed) {
        for (std::size_t i = 0; i < MomentCount; ++i) {
            const double at = valueIn(line, Moments[i]);
            start.At[i] = at > 0 ? (at - double(t0)) / 1e6 : 0;
        }
        start.Ms = start.At[MomentCount - 1];
        start.OffCentre = std::max(std::abs(valueIn(line, "dx")), std::abs(valueIn(line, "dy")));
        start.CpuMs = cpuMs(child);
        usleep(SettleMs * 1000);
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) == child)
        start.KiB = usage.ru_maxrss; // KiB on Linux
    if (!framed)
        std::fprintf(stderr, "bench_startup: %s showed no frame within %d ms (is MIT-SHM there?)\n",
                     path.c_str(), FrameTimeoutMs);
    return start;
}

template <class T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fputs("usage: bench_startup PROBE RUNS NAME=PROGRAM [NAME=PROGRAM ...]\n", stderr);
        return 2;
    }
    const std::string probe = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    std::vector<Program> programs;
    for (int i = 3; i < argc; ++i) {
        const char *eq = std::strchr(argv[i], '=');
        if (!eq) {
            std::fprintf(stderr, "bench_startup: '%s' is not NAME=PROGRAM\n", argv[i]);
            return 2;
        }
        Program program;
        program.Name.assign(argv[i], std::size_t(eq - argv[i]));
        program.Path = eq + 1;
        programs.push_back(program);
    }

    for (int round = -1; round < runs; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program &program = programs[round % 2 ? programs.size() - 1 - k : k];
            const Start start = startOnce(probe, program.Path);
            if (start.Ms < 0 || start.KiB < 0)
                return 1;
            if (round < 0)
                continue;
            program.Ms.push_back(start.Ms);
            program.CpuMs.push_back(start.CpuMs);
            program.KiB.push_back(start.KiB);
            // Each step from the end of the one before it that was seen.
            double before = 0;
            for (std::size_t i = 0; i < MomentCount; ++i) {
                const double at = start.At[i];
                program.Steps[i].push_back(at > 0 ? at - before : 0);
                if (at > 0)
                    before = at;
            }
            program.OffCentre = std::max(program.OffCentre, start.OffCentre);
        }
    }

    for (const Program &p : programs) {
        const auto [msMin, msMax] = std::minmax_element(p.Ms.begin(), p.Ms.end());
        const auto [kibMin, kibMax] = std::minmax_element(p.KiB.begin(), p.KiB.end());
        std::printf("%s %.2f %.2f %.2f %ld %ld %ld %.2f %.1f\n", p.Name.c_str(), median(p.Ms),
                    *msMin, *msMax, median(p.KiB), *kibMin, *kibMax, median(p.CpuMs), p.OffCentre);
        std::printf("%s-steps", p.Name.c_str());
        for (std::size_t i = 0; i < MomentCount; ++i)
            std::printf(" %.2f", median(p.Steps[i]));
        std::printf("\n");
    }
    return 0;
}
