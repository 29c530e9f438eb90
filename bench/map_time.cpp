// Starts a program and measures how long it takes until its window of the
// given size is mapped on the X server, then lets it run a while, ends it and
// reports its peak resident memory.
//
//   bench_map_time WIDTH HEIGHT SETTLE_MS PROGRAM [ARGUMENT...]
//
// Prints one line: "<ms to map> <CPU ms to map> <peak resident kB> <map time>",
// the last in seconds since the epoch, to compare with events seen elsewhere
// (the first sound reaching the audio server). The map is
// seen as a MapNotify on the root window, which the server sends the moment it
// carries out the program's map request; no polling is involved. The CPU time
// is what all the program's threads had run by then (the kernel's scheduler
// count), which a busy machine disturbs far less than the wall-clock time. The
// peak memory is the kernel's count for the ended process, the figure
// /usr/bin/time -f %M prints.

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMapTimeout = std::chrono::seconds(30);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

int Usage() {
    std::fprintf(stderr, "usage: bench_map_time WIDTH HEIGHT SETTLE_MS PROGRAM [ARGUMENT...]\n");
    return 2;
}

bool ParsePositive(const char* text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed <= 0 || parsed > 1'000'000)
        return false;
    value = int(parsed);
    return true;
}

bool HasSize(xcb_connection_t* connection, xcb_window_t window, int width, int height) {
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return geometry && geometry->width == width && geometry->height == height;
}

// The CPU time all threads of the process have run, in ms, or -1.
double CpuMs(pid_t process) {
    std::error_code error;
    double total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long runNs = 0;
        if (schedstat >> runNs)
            total += double(runNs) / 1e6;
    }
    return error ? -1 : total;
}

// Ends the child and returns its peak resident memory in kB, or -1.
long EndAndMeasure(pid_t child) {
    ::kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[]) {
    int width = 0, height = 0, settleMs = 0;
    if (argc < 5 || !ParsePositive(argv[1], width) || !ParsePositive(argv[2], height) ||
        !ParsePositive(argv[3], settleMs))
        return Usage();

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench_map_time: cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Every window the program maps at the top level is a child of the root:
    // there is no window manager to reparent it.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const xcb_void_cookie_t selected =
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask);
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(connection, selected)}) {
        std::fprintf(stderr, "bench_map_time: cannot watch the root window\n");
        return 1;
    }

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("bench_map_time: fork");
        return 1;
    }
    if (child == 0) {
        ::execvp(argv[4], argv + 4);
        std::perror("bench_map_time: exec");
        std::_Exit(127);
    }

    const int fd = xcb_get_file_descriptor(connection);
    double mapMs = -1;
    double cpuMs = -1;
    double mapEpoch = 0;
    while (mapMs < 0) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto seen = Clock::now();
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (map->override_redirect || !HasSize(connection, map->window, width, height))
                continue;
            mapMs = std::chrono::duration<double, std::milli>(seen - start).count();
            mapEpoch = std::chrono::duration<double>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
            cpuMs = CpuMs(child);
            break;
        }
        if (mapMs >= 0)
            break;
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "bench_map_time: lost the X server\n");
            EndAndMeasure(child);
            return 1;
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_map_time: %s ended before mapping a %dx%d window\n",
                         argv[4], width, height);
            return 1;
        }
        if (Clock::now() - start > kMapTimeout) {
            std::fprintf(stderr, "bench_map_time: no %dx%d window from %s\n", width, height,
                         argv[4]);
            EndAndMeasure(child);
            return 1;
        }
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 100);
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long peakKb = EndAndMeasure(child);
    xcb_disconnect(connection);
    if (peakKb < 0) {
        std::perror("bench_map_time: wait");
        return 1;
    }
    std::printf("%.3f %.3f %ld %.6f\n", mapMs, cpuMs, peakKb, mapEpoch);
    return 0;
}
