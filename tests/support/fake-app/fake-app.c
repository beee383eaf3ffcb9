/* A stand-in for the app's executable in the updater's tests. "--selftest-login-gate" exits 0 at
 * once, as a build that starts does. Otherwise it appends one line to $TESSEL_FAKE_APP_RECORD (when
 * set): its pid, whether descriptor 9 is open, and which launch variable it was given; then it waits
 * until it is ended. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--selftest-login-gate") == 0) return 0;
    const char *record = getenv("TESSEL_FAKE_APP_RECORD");
    if (record && *record) {
        FILE *file = fopen(record, "a");
        if (file) {
            const char *launch = getenv("RK_FOREGROUND_LAUNCH") ? "foreground"
                                 : getenv("RK_BACKGROUND_LAUNCH") ? "background"
                                                                  : "plain";
            fprintf(file, "pid=%ld fd9=%s launch=%s\n", (long)getpid(), fcntl(9, F_GETFD) == -1 ? "closed" : "open",
                    launch);
            fclose(file);
        }
    }
    for (;;) pause();
}
