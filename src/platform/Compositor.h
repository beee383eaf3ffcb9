#pragma once

#include <QObject>

#include <optional>

class QScreen;

namespace tessel {

// Whether a compositing manager runs on the X display: one runs while some client owns the selection
// `_NET_WM_CM_S<n>` of the X screen. Without one, the see-through parts of a translucent window show
// as black, so such windows take an opaque shape instead. The owner is watched (XFixes selection
// events), and `changed` fires when a compositor starts or stops. Off X11 (Wayland, offscreen) the
// answer is true: those platforms always blend. Main thread.
class Compositor : public QObject
{
    Q_OBJECT
public:
    static Compositor &shared();

    // True when a compositor blends windows on `screen`'s display (every QScreen of one X display
    // shares its X screen); the test override while one is held.
    [[nodiscard]] static bool running(QScreen *screen = nullptr);

    // Holds an answer for `running` for one scope (tests), and announces it through `changed`.
    class Override
    {
    public:
        explicit Override(bool running);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        std::optional<bool> m_previous;
    };

signals:
    // A compositor started or stopped (or the test override moved).
    void changed();

private:
    Compositor();
    void watch();
    void ownerMoved();

    bool m_last = false;
};

} // namespace tessel
