/*
 * Tells whether a compositing manager owns its X selection and emits a signal when that answer
 * changes. XFixes events reach a native event filter, which calls `ownerMoved`; that asks
 * `running` again and compares the answer with the last one. An override takes the place of the X
 * query in `running`, so setting or lifting it goes through the same comparison.
 */
#include "platform/Compositor.h"

#include "platform/XQueries.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#ifdef TESSEL_HAVE_XFIXES
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#endif

namespace tessel {

namespace {
std::optional<bool> &compositorOverride()
{
    static std::optional<bool> value;
    return value;
}

#ifdef TESSEL_HAVE_XFIXES
xcb_atom_t compositorSelection(xcb_connection_t *c)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(XQueries::displayScreen());
    return XQueries::atom(c, name.constData());
}

bool compositorOwned(xcb_connection_t *c, xcb_atom_t selection)
{
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply) return false;
    // A selection nobody holds reports the none window as its owner.
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// Sees the XFixes selection events of the compositor selection among the X events Qt reads.
class CompositorEventFilter : public QAbstractNativeEventFilter
{
public:
    CompositorEventFilter(quint8 firstEvent, xcb_atom_t selection, std::function<void()> moved)
        : m_firstEvent(firstEvent), m_selection(selection), m_moved(std::move(moved))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client and is masked off; XFixes events are
        // numbered from a base the server assigns, hence the sum.
        if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY) return false;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_selection) m_moved();
        return false;
    }

private:
    quint8 m_firstEvent;
    xcb_atom_t m_selection;
    std::function<void()> m_moved;
};
#endif
} // namespace

Compositor &Compositor::shared()
{
    // Never deleted, because the event filter keeps a pointer to it.
    static Compositor *instance = new Compositor;
    return *instance;
}

Compositor::Compositor()
{
    m_last = running();
    watch();
}

bool Compositor::running(QScreen *)
{
    if (compositorOverride()) return *compositorOverride();
#ifdef TESSEL_HAVE_XFIXES
    if (xcb_connection_t *c = XQueries::appConnection()) return compositorOwned(c, compositorSelection(c));
#endif
    return true;
}

void Compositor::watch()
{
#ifdef TESSEL_HAVE_XFIXES
    xcb_connection_t *c = XQueries::appConnection();
    if (!c) return;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present) return;
    // The XFixes protocol wants the client to state its version before other requests; the answer
    // itself isn't used, only freed.
    std::free(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    const xcb_atom_t selection = compositorSelection(c);
    // Destroy and close are asked for besides a new owner, so a compositor that exits or crashes
    // is noticed too.
    xcb_xfixes_select_selection_input(c, XQueries::root(c), selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    // Lives as long as the shared instance: the process.
    static CompositorEventFilter *filter = nullptr;
    if (filter) return;
    filter = new CompositorEventFilter(extension->first_event, selection, [this] { ownerMoved(); });
    QCoreApplication::instance()->installNativeEventFilter(filter);
#endif
}

void Compositor::ownerMoved()
{
    const bool now = running();
    // A handover between two compositors, or a real change under an override, leaves the answer
    // the same and emits nothing.
    if (now == m_last) return;
    m_last = now;
    emit changed();
}

Compositor::Override::Override(bool running) : m_previous(compositorOverride())
{
    compositorOverride() = running;
    // The override is set first: if this call creates the shared instance, its `m_last` already
    // starts at the overridden value and no change is emitted.
    shared().ownerMoved();
}

Compositor::Override::~Override()
{
    // Nested overrides unwind in reverse: a false set inside a true goes back to true.
    compositorOverride() = m_previous;
    shared().ownerMoved();
}

} // namespace tessel
