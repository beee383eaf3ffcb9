/*
 * Finds the key code for a key symbol, grabs it on the root window once for each state of the lock
 * keys, and watches the application's native events for its press. `grab` fills `m_keycode` and
 * `m_modifiers` only when all four grabs succeed; the filter compares key presses with these two
 * and queues `pressed`. A zero `m_keycode` means no chord is held, and then the filter and
 * `release` do nothing.
 */
#include "platform/GlobalKeyGrab.h"

#include "platform/DisplayPlatform.h"
#include "platform/XQueries.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>

#include <cstdlib>

#ifdef TESSEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tessel {

namespace {
// Caps Lock and Num Lock (Mod2 on every common layout): held or not, the chord still counts.
constexpr quint16 grabLock = 2;
constexpr quint16 grabNumLock = 16;
// X matches a grab's modifiers exactly, so each lock state needs its own grab: control (4) is
// taken as 4, 6, 20 and 22.
constexpr quint16 grabIgnored[] = {0, grabLock, grabNumLock, grabLock | grabNumLock};

#ifdef TESSEL_HAVE_XCB
// The first key code whose unshifted key symbol is `keysym`; 0 when the layout has none.
quint8 grabKeycode(xcb_connection_t *c, quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    // Both ends count: codes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, quint8(first), quint8(count)), nullptr);
    if (!reply) return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    // The reply holds a row of `per` symbols for each key code, and the first in a row is the
    // unshifted one.
    const int per = reply->keysyms_per_keycode;
    quint8 found = 0;
    for (int i = 0; i < count && !found; ++i)
        if (per > 0 && syms[i * per] == keysym) found = quint8(first + i);
    std::free(reply);
    return found;
}
#endif
} // namespace

class GlobalKeyGrab::Filter : public QAbstractNativeEventFilter
{
public:
    explicit Filter(GlobalKeyGrab *owner) : m_owner(owner) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
#ifdef TESSEL_HAVE_XCB
        if (eventType != "xcb_generic_event_t" || !m_owner->m_keycode) return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        // The top bit only marks an event sent by a client through SendEvent; the rest is the
        // event type.
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
        // The low eight bits are the modifiers, with mouse buttons above them. Control with Num
        // Lock arrives as 20 and leaves 4.
        const quint16 state = key->state & ~(grabLock | grabNumLock) & 0xff;
        if (key->detail != m_owner->m_keycode || state != m_owner->m_modifiers) return false;
        // Handled after the event loop has dispatched this event, never inside the filter.
        QMetaObject::invokeMethod(m_owner, &GlobalKeyGrab::pressed, Qt::QueuedConnection);
        return true;
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
        return false;
#endif
    }

private:
    GlobalKeyGrab *m_owner;
};

GlobalKeyGrab &GlobalKeyGrab::shared()
{
    static GlobalKeyGrab grab;
    return grab;
}

GlobalKeyGrab::GlobalKeyGrab() = default;

GlobalKeyGrab::~GlobalKeyGrab()
{
    // The shared instance is a static and may outlive the application object.
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
}

int GlobalKeyGrab::grab(const Chord &chord)
{
    // The old chord goes even if the new one is then refused, so after a failed grab nothing is
    // held.
    release();
    if (DisplayPlatform::waylandSession([](const char *name) { return qgetenv(name); })) return noX11Session;
#ifdef TESSEL_HAVE_XCB
    xcb_connection_t *c = XQueries::appConnection();
    if (!c) return noX11Session;
    const quint8 keycode = grabKeycode(c, chord.keysym);
    if (!keycode) return 1; // BadRequest: the layout has no such key
    const xcb_window_t root = XQueries::root(c);
    int error = 0;
    for (const quint16 extra : grabIgnored) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            c, 1, root, quint16(chord.modifiers | extra), keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict on this grab; the first error is the one returned.
        if (xcb_generic_error_t *e = xcb_request_check(c, cookie)) {
            if (!error) error = e->error_code;
            std::free(e);
        }
    }
    if (error) {
        // What was taken of the four is let go again: a chord is held whole or not at all.
        for (const quint16 extra : grabIgnored)
            xcb_ungrab_key(c, keycode, root, quint16(chord.modifiers | extra));
        xcb_flush(c);
        return error;
    }
    m_keycode = keycode;
    m_modifiers = chord.modifiers;
    // The filter stays installed through later releases and grabs, reading the current chord from
    // its owner.
    if (!m_filter) {
        m_filter = std::make_unique<Filter>(this);
        QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
    }
    return 0;
#else
    Q_UNUSED(chord);
    return noX11Session;
#endif
}

void GlobalKeyGrab::release()
{
    if (!m_keycode) return;
#ifdef TESSEL_HAVE_XCB
    if (xcb_connection_t *c = XQueries::appConnection()) {
        const xcb_window_t root = XQueries::root(c);
        for (const quint16 extra : grabIgnored)
            xcb_ungrab_key(c, m_keycode, root, quint16(m_modifiers | extra));
        xcb_flush(c);
    }
#endif
    m_keycode = 0;
    m_modifiers = 0;
}

} // namespace tessel
