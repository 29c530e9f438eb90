// Preloaded into a program (LD_PRELOAD), makes every fsync and fdatasync
// slower by SUMQUILL_SYNC_DELAY_MS milliseconds (50 when unset), as a busy or
// spinning disk or a network home folder does. The delay comes before the
// real call, on the thread that asked for it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long delay_ms(void) {
    static long ms = -1;
    if (ms < 0) {
        const char* text = getenv("SUMQUILL_SYNC_DELAY_MS");
        ms = text ? atol(text) : 50;
    }
    return ms;
}

// The next definition of `name`, the C library's; ISO C has no cast from
// dlsym's object pointer to a function pointer, so its bytes are copied.
static int (*real_call(const char* name))(int) {
    int (*call)(int) = NULL;
    void* symbol = dlsym(RTLD_NEXT, name);
    memcpy(&call, &symbol, sizeof call);
    return call;
}

static void wait_for_disk(void) {
    const long ms = delay_ms();
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real)
        real = real_call("fsync");
    const int saved = errno;
    wait_for_disk();
    errno = saved;
    return real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real)
        real = real_call("fdatasync");
    const int saved = errno;
    wait_for_disk();
    errno = saved;
    return real(fd);
}
