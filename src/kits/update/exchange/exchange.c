/* tessel-exchange <incoming> <installed>: swaps two app folders in one atomic step.
 *
 * The updater's swap script runs this from the verified incoming copy, so the installed path holds
 * the old folder or the new one at every instant, never neither. Both paths must be folders on one
 * file system. After the exchange the folder holding them is flushed, so the new name survives a
 * power cut.
 *
 * Exit status: 0 exchanged; 3 the kernel or the file system cannot exchange (EINVAL, ENOSYS,
 * EOPNOTSUPP), nothing changed, and the caller falls back to two renames; 1 any other failure, nothing
 * changed; 2 wrong arguments. A failure's reason goes to standard error in one line. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

enum { exchanged = 0, failed = 1, usage = 2, refused = 3 };

/* The folder that holds `path`, flushed to disk; failures are not reported (the exchange stands). */
static void flushParent(const char *path)
{
    char *copy = strdup(path);
    if (!copy) return;
    int fd = open(dirname(copy), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    free(copy);
}

static int isFolder(const char *path)
{
    struct stat info;
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int main(int argc, char **argv)
{
    if (argc != 3 || !*argv[1] || !*argv[2]) {
        fprintf(stderr, "usage: tessel-exchange <incoming> <installed>\n");
        return usage;
    }
    const char *incoming = argv[1];
    const char *installed = argv[2];
    if (!isFolder(incoming) || !isFolder(installed)) {
        fprintf(stderr, "both paths must be folders\n");
        return failed;
    }
    /* The system call itself, so a C library without the wrapper still builds this. */
    if (syscall(SYS_renameat2, AT_FDCWD, incoming, AT_FDCWD, installed, RENAME_EXCHANGE) != 0) {
        const int error = errno;
        fprintf(stderr, "%s\n", strerror(error));
        return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ? refused : failed;
    }
    /* Usually one folder holds both; flushing it twice costs nothing. */
    flushParent(installed);
    flushParent(incoming);
    return exchanged;
}
