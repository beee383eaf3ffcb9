// Preloaded into a test program: inotify refuses it as it refuses a person whose other programs have
// used up the user's share, and two kinds of file-system work are counted: each look at a calendar
// file's stamp (a stat of a path ending in ".ics"), by whether the main thread made it, and each
// listing the main thread makes of a folder under the path the test names. TESSEL_INOTIFY_REFUSES,
// read at each call, names what is refused: "instances" (inotify_init fails with EMFILE; the default)
// or "watches" (inotify_add_watch fails with ENOSPC). fanotify, which the watchers ask next, is refused
// too while TESSEL_FANOTIFY_REFUSES is set to anything but "0" (fanotify_init fails with EPERM, as on
// a kernel that lets no unprivileged process have a group), so that the stamps are looked at. The test
// reads the counts through the functions below, found with dlsym; nothing outside the preloaded
// process is touched.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static atomic_long refusal_count;
static atomic_long refusal_fanotify_count;
static atomic_long refusal_main_looks;
static atomic_long refusal_other_looks;
static atomic_long refusal_main_listings;
// Read and written by the main thread alone: only its listings are counted.
static char refusal_listed_under[4096];

static int refusal_refuses(const char *what)
{
    const char *refused = getenv("TESSEL_INOTIFY_REFUSES");
    if (!refused || !*refused) refused = "instances";
    return strcmp(refused, what) == 0;
}

// The next definition of `name` (libc's), looked up once into `slot`: a lookup at each call would cost
// more than the call itself.
static void *refusal_next(_Atomic(void *) *slot, const char *name)
{
    void *next = atomic_load_explicit(slot, memory_order_relaxed);
    if (!next) {
        next = dlsym(RTLD_NEXT, name);
        atomic_store_explicit(slot, next, memory_order_relaxed);
    }
    return next;
}

// Asked once a thread (and again in a child after a fork): a look costs the stat it counts and no call
// to the kernel more, so a process measured with the refusal preloaded spends what it would without it.
static __thread int refusal_main_thread = -1;

static void refusal_forked(void)
{
    refusal_main_thread = -1;
}

__attribute__((constructor)) static void refusal_start(void)
{
    pthread_atfork(NULL, NULL, refusal_forked);
}

static int refusal_on_main_thread(void)
{
    if (refusal_main_thread < 0) refusal_main_thread = (pid_t)syscall(SYS_gettid) == getpid();
    return refusal_main_thread;
}

static void refusal_look(const char *path)
{
    if (!path) return;
    const size_t length = strlen(path);
    if (length < 4 || strcmp(path + length - 4, ".ics") != 0) return;
    if (refusal_on_main_thread())
        atomic_fetch_add(&refusal_main_looks, 1);
    else
        atomic_fetch_add(&refusal_other_looks, 1);
}

long tessel_inotify_refusals(void)
{
    return atomic_load(&refusal_count);
}

long tessel_fanotify_refusals(void)
{
    return atomic_load(&refusal_fanotify_count);
}

long tessel_calendar_file_looks(int onMainThread)
{
    return atomic_load(onMainThread ? &refusal_main_looks : &refusal_other_looks);
}

// From the main thread: counts its listings of `folder` and of the folders under it from now on.
void tessel_count_listings_under(const char *folder)
{
    strncpy(refusal_listed_under, folder, sizeof refusal_listed_under - 1);
    atomic_store(&refusal_main_listings, 0);
}

long tessel_main_thread_listings(void)
{
    return atomic_load(&refusal_main_listings);
}

DIR *opendir(const char *path)
{
    if (refusal_on_main_thread() && refusal_listed_under[0] &&
        strncmp(path, refusal_listed_under, strlen(refusal_listed_under)) == 0)
        atomic_fetch_add(&refusal_main_listings, 1);
    static _Atomic(void *) next;
    DIR *(*real)(const char *) = (DIR * (*)(const char *)) refusal_next(&next, "opendir");
    return real(path);
}

int inotify_init(void)
{
    if (refusal_refuses("instances")) {
        atomic_fetch_add(&refusal_count, 1);
        errno = EMFILE;
        return -1;
    }
    static _Atomic(void *) next;
    int (*real)(void) = (int (*)(void))refusal_next(&next, "inotify_init");
    return real();
}

int inotify_init1(int flags)
{
    if (refusal_refuses("instances")) {
        atomic_fetch_add(&refusal_count, 1);
        errno = EMFILE;
        return -1;
    }
    static _Atomic(void *) next;
    int (*real)(int) = (int (*)(int))refusal_next(&next, "inotify_init1");
    return real(flags);
}

int fanotify_init(unsigned int flags, unsigned int event_f_flags)
{
    const char *refused = getenv("TESSEL_FANOTIFY_REFUSES");
    if (refused && *refused && strcmp(refused, "0") != 0) {
        atomic_fetch_add(&refusal_fanotify_count, 1);
        errno = EPERM;
        return -1;
    }
    static _Atomic(void *) next;
    int (*real)(unsigned int, unsigned int) =
        (int (*)(unsigned int, unsigned int))refusal_next(&next, "fanotify_init");
    return real(flags, event_f_flags);
}

int inotify_add_watch(int fd, const char *path, uint32_t mask)
{
    if (refusal_refuses("watches")) {
        atomic_fetch_add(&refusal_count, 1);
        errno = ENOSPC;
        return -1;
    }
    static _Atomic(void *) next;
    int (*real)(int, const char *, uint32_t) =
        (int (*)(int, const char *, uint32_t))refusal_next(&next, "inotify_add_watch");
    return real(fd, path, mask);
}

int stat(const char *path, struct stat *buf)
{
    refusal_look(path);
    static _Atomic(void *) next;
    int (*real)(const char *, struct stat *) =
        (int (*)(const char *, struct stat *))refusal_next(&next, "stat");
    return real(path, buf);
}

int stat64(const char *path, struct stat64 *buf)
{
    refusal_look(path);
    static _Atomic(void *) next;
    int (*real)(const char *, struct stat64 *) =
        (int (*)(const char *, struct stat64 *))refusal_next(&next, "stat64");
    return real(path, buf);
}

int lstat(const char *path, struct stat *buf)
{
    refusal_look(path);
    static _Atomic(void *) next;
    int (*real)(const char *, struct stat *) =
        (int (*)(const char *, struct stat *))refusal_next(&next, "lstat");
    return real(path, buf);
}

int lstat64(const char *path, struct stat64 *buf)
{
    refusal_look(path);
    static _Atomic(void *) next;
    int (*real)(const char *, struct stat64 *) =
        (int (*)(const char *, struct stat64 *))refusal_next(&next, "lstat64");
    return real(path, buf);
}

int fstatat(int dir, const char *path, struct stat *buf, int flags)
{
    refusal_look(path);
    static _Atomic(void *) next;
    int (*real)(int, const char *, struct stat *, int) =
        (int (*)(int, const char *, struct stat *, int))refusal_next(&next, "fstatat");
    return real(dir, path, buf, flags);
}

int fstatat64(int dir, const char *path, struct stat64 *buf, int flags)
{
    refusal_look(path);
    static _Atomic(void *) next;
    int (*real)(int, const char *, struct stat64 *, int) =
        (int (*)(int, const char *, struct stat64 *, int))refusal_next(&next, "fstatat64");
    return real(dir, path, buf, flags);
}

int statx(int dir, const char *path, int flags, unsigned int mask, struct statx *buf)
{
    refusal_look(path);
    static _Atomic(void *) next;
    int (*real)(int, const char *, int, unsigned int, struct statx *) =
        (int (*)(int, const char *, int, unsigned int, struct statx *))refusal_next(&next, "statx");
    return real(dir, path, flags, mask, buf);
}
