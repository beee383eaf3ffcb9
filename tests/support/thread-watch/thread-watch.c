// Preloaded into the program by the launch tests: reports every thread started before the Qt
// application object exists. Qt takes the first thread that reaches it as the main thread, so a thread
// of ours running that early could take the place of the real one. Prints "thread-watch: on" when
// loaded, so a test can tell that the watch ran, and for each early thread a line and the stack that
// started it, on standard error.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

typedef int (*thread_watch_create)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

static void thread_watch_say(const char *text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

__attribute__((constructor)) static void thread_watch_start(void)
{
    thread_watch_say("thread-watch: on\n");
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    thread_watch_create real = (thread_watch_create)dlsym(RTLD_NEXT, "pthread_create");
    // QCoreApplication::self, set as the application object starts. A process without Qt (a wrapper
    // that starts the program, a desktop tool the program asks) is not watched.
    void **app = (void **)dlsym(RTLD_DEFAULT, "_ZN16QCoreApplication4selfE");
    if (app && !*app) {
        thread_watch_say("thread-watch: a thread started before the application object\n");
        void *frames[32];
        const int count = backtrace(frames, 32);
        backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    return real(thread, attr, start, arg);
}
