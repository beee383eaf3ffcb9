#pragma once

#include <QObject>

#include <memory>

namespace tessel {

// A system-wide key chord taken on the X server: the chord is grabbed on the root window (also with
// Caps Lock and Num Lock held, so they do not hide it) and a native event filter, installed once,
// turns its presses into `pressed`. One chord at a time. Only an X11 session has global shortcuts:
// without an X11 display (offscreen, a native Wayland window) nothing can be grabbed, and inside a
// Wayland session nothing is, though the program draws on its X display (XWayland) — a key taken there
// reaches the program only while one of its own X11 windows has the keyboard. One shared instance on
// the main thread, kept for the process.
class GlobalKeyGrab : public QObject
{
    Q_OBJECT
public:
    // X modifier bits.
    static constexpr quint16 shift = 1;
    static constexpr quint16 control = 4;
    static constexpr quint16 alt = 8;
    // The result of a grab outside an X11 session: no X11 display, or a Wayland session's.
    static constexpr int noX11Session = -1;

    struct Chord
    {
        quint32 keysym = 0; // 0x20 space, 0x6e n
        quint16 modifiers = 0;
        bool operator==(const Chord &) const = default;
    };

    static GlobalKeyGrab &shared();
    ~GlobalKeyGrab() override;

    // Takes `chord` in place of the one held (which is let go first): 0 on success, the X error code
    // when the server refuses (10, BadAccess, while another client holds it), `noX11Session` outside an
    // X11 session.
    int grab(const Chord &chord);
    // Lets the held chord go; nothing when none is held.
    void release();
    [[nodiscard]] bool holding() const { return m_keycode != 0; }

signals:
    void pressed();

private:
    GlobalKeyGrab();
    class Filter;
    std::unique_ptr<Filter> m_filter;
    quint8 m_keycode = 0;
    quint16 m_modifiers = 0;
};

} // namespace tessel
