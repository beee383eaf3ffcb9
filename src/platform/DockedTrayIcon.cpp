#include "platform/DockedTrayIcon.h"

#include "platform/CallLog.h"
#include "platform/XQueries.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#ifdef TESSEL_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace tessel {

namespace {
#ifdef TESSEL_HAVE_XCB
// Where `window` sits: its parent once a tray has embedded it (Qt maps it when the tray says so), 0
// while it is unmapped or a child of the root.
quint32 dockedTrayEmbedder(xcb_connection_t *c, quint32 window)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attributes) return 0;
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) return 0;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return 0;
    const quint32 parent = tree->parent != tree->root ? tree->parent : 0;
    std::free(tree);
    return parent;
}

// Sees the tray announcements among the X events Qt reads, before Qt does.
class DockedTrayFilter : public QAbstractNativeEventFilter
{
public:
    DockedTrayFilter(xcb_connection_t *c, xcb_atom_t selection)
        : m_connection(c), m_manager(XQueries::atom(c, "MANAGER")), m_selection(selection),
          m_clientMask(~xcb_get_setup(c)->resource_id_mask)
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
        if (tray == 0) return false;
        int icons = 0;
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->inherits("QSystemTrayIconSys") || !widget->isVisible()) continue;
            // Waiting to be embedded, or embedded by another program: Qt makes it anew for this tray.
            const quint32 embedder = dockedTrayEmbedder(m_connection, quint32(widget->internalWinId()));
            if (embedder == 0 || (embedder & m_clientMask) != (tray & m_clientMask)) return false;
            ++icons;
        }
        if (icons == 0) return false;
        CallLog::note(QStringLiteral("tray: the tray the icon sits in announced itself; the icon stays"));
        return true;
    }

private:
    xcb_connection_t *m_connection;
    xcb_atom_t m_manager;
    xcb_atom_t m_selection;
    // The bits of a resource id that name the program that made it: a tray's socket windows are made
    // by the program that owns the tray.
    quint32 m_clientMask;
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
