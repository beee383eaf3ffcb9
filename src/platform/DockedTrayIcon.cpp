#include "platform/DockedTrayIcon.h"

#include "platform/CallLog.h"
#include "platform/XQueries.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace tessel {

namespace {
#ifdef TESSEL_HAVE_XCB
// The tray protocol's request to dock a window.
constexpr quint32 dockedTrayRequestDock = 0;

// The window that owns `selection` now, 0 for none.
quint32 dockedTrayOwner(xcb_connection_t *c, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply) return 0;
    const quint32 owner = reply->owner;
    std::free(reply);
    return owner;
}

// Whether `window` is mapped in a parent other than the root: a tray icon's window is so only once a
// tray has embedded it (Qt maps it when the tray says so).
bool dockedTrayEmbedded(xcb_connection_t *c, quint32 window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return false;
    const bool inParent = tree->parent != tree->root;
    std::free(tree);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attributes) return false;
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return inParent && viewable;
}

// Sees the tray announcements among the X events Qt reads, before Qt does.
class DockedTrayFilter : public QAbstractNativeEventFilter
{
public:
    DockedTrayFilter(xcb_connection_t *c, xcb_atom_t selection)
        : m_connection(c), m_manager(XQueries::atom(c, "MANAGER")),
          m_opcode(XQueries::atom(c, "_NET_SYSTEM_TRAY_OPCODE")), m_selection(selection),
          m_tray(dockedTrayOwner(c, selection))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto *announced = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (announced->format != 32 || announced->type != m_manager ||
            announced->data.data32[1] != m_selection)
            return false;
        const quint32 tray = announced->data.data32[2];
        QList<quint32> icons;
        for (const QWidget *widget : QApplication::topLevelWidgets())
            if (widget->inherits("QSystemTrayIconSys") && widget->isVisible())
                icons.append(quint32(widget->winId()));
        if (tray == 0 || tray != m_tray || icons.isEmpty()) {
            // Another tray, or no icon to keep: Qt makes the icon where it belongs now.
            m_tray = tray;
            return false;
        }
        int asked = 0;
        for (quint32 icon : std::as_const(icons)) {
            if (dockedTrayEmbedded(m_connection, icon)) continue;
            askToDock(icon);
            ++asked;
        }
        CallLog::note(asked == 0
                          ? QStringLiteral("tray: the icon's tray announced itself again; the icon stays")
                          : QStringLiteral("tray: the icon's tray announced itself again; the icon stays "
                                           "and asks it again to dock"));
        return true;
    }

private:
    void askToDock(quint32 icon)
    {
        xcb_client_message_event_t request;
        std::memset(&request, 0, sizeof request);
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = m_tray;
        request.type = m_opcode;
        request.data.data32[0] = XCB_CURRENT_TIME;
        request.data.data32[1] = dockedTrayRequestDock;
        request.data.data32[2] = icon;
        xcb_send_event(m_connection, 0, m_tray, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&request));
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_manager;
    xcb_atom_t m_opcode;
    xcb_atom_t m_selection;
    quint32 m_tray; // the tray the icon was last made for by Qt
};
#endif
} // namespace

void DockedTrayIcon::install()
{
#ifdef TESSEL_HAVE_XCB
    static bool installed = false;
    if (installed) return;
    xcb_connection_t *c = XQueries::appConnection();
    if (!c) return;
    installed = true;
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(XQueries::displayScreen());
    // Lives as long as the process.
    QCoreApplication::instance()->installNativeEventFilter(
        new DockedTrayFilter(c, XQueries::atom(c, selection.constData())));
#endif
}

} // namespace tessel
