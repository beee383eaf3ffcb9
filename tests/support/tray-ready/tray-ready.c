/* tray-ready [seconds]: waits until some program owns the system tray selection of the default screen
 * (_NET_SYSTEM_TRAY_S<n>), so a tray icon shown after it docks at once. Exits 0 when owned, 1 on time
 * out, 2 without a display. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    double limit = argc > 1 ? atof(argv[1]) : 10.0;
    int screen = 0;
    xcb_connection_t *c = xcb_connect(NULL, &screen);
    if (!c || xcb_connection_has_error(c)) {
        fprintf(stderr, "tray-ready: no display\n");
        return 2;
    }
    char name[64];
    snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screen);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    if (!atom) return 2;
    struct timespec start, now, pause = {0, 50 * 1000 * 1000};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), NULL);
        int owned = owner && owner->owner != XCB_NONE;
        free(owner);
        if (owned) return 0;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 > limit) return 1;
        nanosleep(&pause, NULL);
    }
}
