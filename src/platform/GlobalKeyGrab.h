#pragma once

#include <QObject>

#include <memory>

namespace tessel {

// A system-wide key chord taken on the X server: the chord is grabbed on the root window (also with
// Caps Lock and Num Lock held, so they do not hide it) and a native event filter, installed once,
// turns its presses into `pressed`. One chord at a time. Without an X11 display (Wayland, offscreen)
// nothing can be grabbed. One shared instance on the main thread, kept for the process.
class GlobalKeyGrab : public QObject
{
    Q_OBJECT
public:
    // X modifier bits.
    static constexpr quint16 shift = 1;
    static constexpr quint16 control = 4;
    static constexpr quint16 alt = 8;
    // The result of a grab that found no X11 display.
    static constexpr int noDisplay = -1;

    struct Chord
    {
        quint32 keysym = 0; // 0x20 space, 0x6e n
        quint16 modifiers = 0;
        bool operator==(const Chord &) const = default;
    };

    static GlobalKeyGrab &shared();
    ~GlobalKeyGrab() override;

    // Takes `chord` in place of the one held (which is let go first): 0 on success, the X error code
    // when the server refuses (10, BadAccess, while another client holds it), `noDisplay` without X11.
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
