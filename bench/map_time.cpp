// Starts a program and measures how long it takes until its window of the
// given size is mapped on the X server and until its first frame is drawn,
// then lets it run a while, ends it and reports its peak resident memory.
//
//   bench_map_time WIDTH HEIGHT SETTLE_MS PROGRAM [ARGUMENT...]
//
// Prints one line: "<ms to map> <CPU ms to map> <peak resident kB> <map time>
// <ms to first frame>", the map time in seconds since the epoch, to compare
// with events seen elsewhere (the first sound reaching the audio server). The
// map is seen as a MapNotify on the root window, which the server sends the
// moment it carries out the program's map request; no polling is involved.
// The first frame is the first drawing into the mapped window, seen through
// the DAMAGE extension: Qt gives its windows no background for the server to
// paint, so the first damage is the program's first finished frame (a Qt
// window's first paint reaches the server as one image), words included. The CPU time
// is what all the program's threads had run by then (the kernel's scheduler
// count), which a busy machine disturbs far less than the wall-clock time. The
// peak memory is the kernel's count for the ended process, the figure
// /usr/bin/time -f %M prints.

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/uio.h>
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

// The DAMAGE extension through libxcb's raw requests (no xcb-damage library
// needed): version 1.1, one damage object a window, reporting only the step from
// nothing drawn to something drawn.
xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr uint8_t kDamageQueryVersion = 0;
constexpr uint8_t kDamageCreate = 1;
constexpr uint8_t kDamageReportNonEmpty = 3;

// Returns the DamageNotify event code, or -1 without the extension.
int StartDamage(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &damageExtension);
    if (!extension || !extension->present)
        return -1;
    struct {
        uint8_t majorOpcode, minorOpcode;
        uint16_t length;
        uint32_t majorVersion, minorVersion;
    } request{0, 0, 0, 1, 1};
    iovec parts[4] = {};
    parts[2] = {&request, sizeof request};
    xcb_protocol_request_t protocol{2, &damageExtension, kDamageQueryVersion, 0};
    const unsigned sequence =
        xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    xcb_generic_error_t* error = nullptr;
    const XcbReply<void> reply{xcb_wait_for_reply(connection, sequence, &error)};
    const XcbReply<xcb_generic_error_t> failed{error};
    return reply && !failed ? extension->first_event : -1;
}

void WatchDrawing(xcb_connection_t* connection, xcb_window_t window) {
    struct {
        uint8_t majorOpcode, minorOpcode;
        uint16_t length;
        uint32_t damage, drawable;
        uint8_t level, pad[3];
    } request{0, 0, 0, xcb_generate_id(connection), window, kDamageReportNonEmpty, {}};
    iovec parts[4] = {};
    parts[2] = {&request, sizeof request};
    xcb_protocol_request_t protocol{2, &damageExtension, kDamageCreate, 1};
    // Unchecked: a window gone already comes back as an error event, ignored.
    xcb_send_request(connection, 0, parts + 2, &protocol);
    xcb_flush(connection);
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

    const int damageEvent = StartDamage(connection);
    if (damageEvent < 0)
        std::fprintf(stderr, "bench_map_time: no DAMAGE extension, no first-frame time\n");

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
    xcb_window_t mapped = XCB_NONE;
    std::map<xcb_window_t, double> firstDrawn; // ms after the start, a window each
    const auto elapsedMs = [&start] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto frameMs = [&]() -> double {
        const auto drawn = firstDrawn.find(mapped);
        return drawn == firstDrawn.end() ? -1 : drawn->second;
    };
    while (mapMs < 0 || (damageEvent >= 0 && frameMs() < 0)) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            const int type = event->response_type & 0x7f;
            if (type == damageEvent) {
                // DamageNotify: level, sequence, then the drawable.
                uint32_t drawable = 0;
                std::memcpy(&drawable, reinterpret_cast<const char*>(event.get()) + 4, 4);
                firstDrawn.emplace(drawable, elapsedMs());
                continue;
            }
            if (type == XCB_CREATE_NOTIFY && damageEvent >= 0) {
                // Watched from its creation, so that no drawing comes before.
                const auto* created =
                    reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
                if (!created->override_redirect)
                    WatchDrawing(connection, created->window);
                continue;
            }
            if (type != XCB_MAP_NOTIFY || mapMs >= 0)
                continue;
            const double seen = elapsedMs();
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (map->override_redirect || !HasSize(connection, map->window, width, height))
                continue;
            mapMs = seen;
            mapped = map->window;
            mapEpoch =
                std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
            cpuMs = CpuMs(child);
        }
        if (mapMs >= 0 && (damageEvent < 0 || frameMs() >= 0))
            break;
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "bench_map_time: lost the X server\n");
            EndAndMeasure(child);
            return 1;
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_map_time: %s ended before %s a %dx%d window\n", argv[4],
                         mapMs < 0 ? "mapping" : "drawing", width, height);
            return 1;
        }
        if (Clock::now() - start > kMapTimeout) {
            std::fprintf(stderr, "bench_map_time: no %dx%d window %s from %s\n", width, height,
                         mapMs < 0 ? "mapped" : "drawn", argv[4]);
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
    std::printf("%.3f %.3f %ld %.6f %.3f\n", mapMs, cpuMs, peakKb, mapEpoch, frameMs());
    return 0;
}
