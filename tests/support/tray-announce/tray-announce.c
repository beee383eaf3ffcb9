/* tray-announce [x y]: says on the root window of the default screen that the system tray's owner has
 * just taken the tray (the MANAGER client message a tray host sends when it takes _NET_SYSTEM_TRAY_S<n>),
 * as a tray host that announces itself late or again does. Given a point, it also clicks there (button 1,
 * through XTEST) in the same moment: the server is held for this client alone from the announcement to
 * the click's release, so every client of the tray reads the announcement before the click, and none of
 * them has acted on it when the click reaches its windows. Returns once the server has handled it all.
 * Exits 0 when sent, 1 when no program owns the tray or the server has no XTEST, 2 without a display or
 * with bad arguments. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

static xcb_extension_t xtest = {"XTEST", 0};

/* XTEST's FakeInput request. */
struct fake_input {
    uint8_t major_opcode;
    uint8_t minor_opcode;
    uint16_t length;
    uint8_t type;
    uint8_t detail;
    uint8_t pad0[2];
    uint32_t time;
    xcb_window_t root;
    uint8_t pad1[8];
    int16_t root_x;
    int16_t root_y;
    uint8_t pad2[7];
    uint8_t deviceid;
};

static void fake_input(xcb_connection_t *c, uint8_t type, uint8_t detail, xcb_window_t root, int16_t x,
                       int16_t y)
{
    static const xcb_protocol_request_t request = {.count = 2, .ext = &xtest, .opcode = 2, .isvoid = 1};
    struct fake_input body;
    memset(&body, 0, sizeof body);
    body.type = type;
    body.detail = detail;
    body.root = root;
    body.root_x = x;
    body.root_y = y;
    struct iovec parts[4];
    parts[2].iov_base = &body;
    parts[2].iov_len = sizeof body;
    parts[3].iov_base = NULL;
    parts[3].iov_len = 0;
    xcb_send_request(c, 0, parts + 2, &request);
}

static xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

/* A round trip: the server has handled every earlier request when its answer comes. */
static void round_trip(xcb_connection_t *c)
{
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
}

int main(int argc, char **argv)
{
    if (argc != 1 && argc != 3) {
        fprintf(stderr, "usage: tray-announce [x y]\n");
        return 2;
    }
    const int click = argc == 3;
    int number = 0;
    xcb_connection_t *c = xcb_connect(NULL, &number);
    if (!c || xcb_connection_has_error(c)) {
        fprintf(stderr, "tray-announce: no display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    if (click) {
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xtest);
        if (!extension || !extension->present) {
            fprintf(stderr, "tray-announce: the server has no XTEST\n");
            return 1;
        }
    }
    char name[64];
    snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", number);
    const xcb_atom_t selection = intern(c, name);
    const xcb_atom_t manager = intern(c, "MANAGER");
    xcb_grab_server(c);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), NULL);
    const xcb_window_t tray = owner ? owner->owner : XCB_WINDOW_NONE;
    free(owner);
    if (tray == XCB_WINDOW_NONE) {
        xcb_ungrab_server(c);
        round_trip(c);
        fprintf(stderr, "tray-announce: nobody owns %s\n", name);
        return 1;
    }
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = root;
    message.type = manager;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = selection;
    message.data.data32[2] = tray;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, (const char *)&message);
    if (click) {
        const int16_t x = (int16_t)atoi(argv[1]);
        const int16_t y = (int16_t)atoi(argv[2]);
        fake_input(c, XCB_MOTION_NOTIFY, 0, root, x, y);
        fake_input(c, XCB_BUTTON_PRESS, 1, XCB_WINDOW_NONE, 0, 0);
        fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_WINDOW_NONE, 0, 0);
        /* The server delivers the click before it answers. */
        round_trip(c);
    }
    xcb_ungrab_server(c);
    round_trip(c);
    printf("0x%x\n", tray);
    xcb_disconnect(c);
    return 0;
}
