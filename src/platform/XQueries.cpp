/*
 * Each question to the server is sent and its reply waited for at once; the needed values are
 * copied out before the reply, which the caller of xcb owns, is freed. No error details are
 * collected: a failed request shows only as a null reply and becomes 0, an empty name or no value.
 * The connection is borrowed and stays open.
 */
#include "platform/XQueries.h"

#ifdef TESSEL_HAVE_XCB
#include <QGuiApplication>

#include <cstdlib>
#include <xcb/xcb.h>

namespace tessel::XQueries {

namespace {
// The longest property read, in 32-bit values: a client list of that many windows.
constexpr quint32 longestProperty = 65536;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, quint16(qstrlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}
} // namespace

xcb_connection_t *appConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // The search starts at the last colon because a host name may hold dots: "pc.lan:0.1" gives 1,
    // while "pc.lan:0" has no dot after the colon and gives 0.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0) return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

quint32 root(xcb_connection_t *c)
{
    if (!c) return 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!screens.rem) return 0;
    // Stopping while one screen remains keeps the iterator on a real entry: with two screens and
    // number 5, it steps once and uses the second.
    for (int i = displayScreen(); i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    return screens.data->root;
}

quint32 atom(xcb_connection_t *c, const char *name)
{
    return internAtom(c, name, false);
}

quint32 existingAtom(xcb_connection_t *c, const char *name)
{
    return internAtom(c, name, true);
}

QString atomName(xcb_connection_t *c, quint32 atom)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!reply) return {};
    // The name in the reply has no terminating null, so its length must be passed along.
    const QString name =
        QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

std::optional<QList<quint32>> cardinals(xcb_connection_t *c, quint32 window, quint32 property)
{
    if (property == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longestProperty), nullptr);
    if (!reply) return std::nullopt;
    std::optional<QList<quint32>> values;
    // A missing property still gets a reply, with no type and format 0. A present but empty 32-bit
    // property yields an empty list instead of nothing.
    if (reply->format == 32 && reply->type != XCB_ATOM_NONE) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::optional<QRect> bounds(xcb_connection_t *c, quint32 root, quint32 window)
{
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry) return std::nullopt;
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    // The geometry's own position is relative to the parent, so the window's corner (0, 0) is
    // translated to the root instead. The window may vanish between the two requests, hence the
    // second null check.
    xcb_translate_coordinates_reply_t *at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!at) return std::nullopt;
    const QRect area(QPoint(at->dst_x, at->dst_y), size);
    std::free(at);
    return area;
}

} // namespace tessel::XQueries

#endif
