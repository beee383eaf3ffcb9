/*
 * Keeps a window's frame in the standard defaults and judges frames against lists of screen areas.
 * `save` and `load` must agree on the four keys, and `load` drops a frame that `onScreens` finds
 * out of reach. `fitted` works on its arguments alone and stores nothing.
 */
#include "platform/SavedFrame.h"

#include "platform/Defaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

namespace tessel::SavedFrame {

namespace {
constexpr int savedFrameVisibleEdge = 40;
}

QList<QRect> screenAreas()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    return screens;
}

std::optional<QRect> load(const QString &key)
{
    const auto stored = Defaults::standard().dictionaryValue(key);
    if (!stored) return std::nullopt;
    const QRect frame(stored->value(QStringLiteral("x")).toInt(), stored->value(QStringLiteral("y")).toInt(),
                      stored->value(QStringLiteral("width")).toInt(),
                      stored->value(QStringLiteral("height")).toInt());
    // An absent width or height reads as 0 and is refused here; an absent x or y passes as 0.
    if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    if (!onScreens(frame, screenAreas())) return std::nullopt;
    return frame;
}

void save(const QString &key, const QRect &frame)
{
    const QVariantMap value{{QStringLiteral("x"), frame.x()},
                            {QStringLiteral("y"), frame.y()},
                            {QStringLiteral("width"), frame.width()},
                            {QStringLiteral("height"), frame.height()}};
    Defaults &defaults = Defaults::standard();
    if (defaults.dictionaryValue(key) != value) defaults.setValue(key, value);
}

bool onScreens(const QRect &frame, const QList<QRect> &screens)
{
    for (const QRect &screen : screens) {
        const QRect shared = screen.intersected(frame);
        // Both sides must reach the edge on one screen; 30 pixels on each of two do not add up.
        if (shared.width() >= savedFrameVisibleEdge && shared.height() >= savedFrameVisibleEdge) return true;
    }
    return false;
}

QRect fitted(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty()) return frame;
    QRect area = screens.first();
    qint64 best = -1;
    for (const QRect &screen : screens) {
        const QRect shared = screen.intersected(frame);
        const qint64 overlap = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        // Starting from -1, the first screen wins even without overlap, and a tie keeps the
        // earlier one.
        if (overlap > best) {
            best = overlap;
            area = screen;
        }
    }
    QRect out(frame.topLeft(), frame.size().boundedTo(area.size()));
    // QRect's right edge is left + width - 1, hence the + 1: in an area 1920 wide from 0, a frame
    // 800 wide at 1500 moves to 1120. The size was bounded first, so the upper limit never falls
    // below the lower, as `std::clamp` requires.
    out.moveLeft(std::clamp(out.left(), area.left(), area.right() + 1 - out.width()));
    out.moveTop(std::clamp(out.top(), area.top(), area.bottom() + 1 - out.height()));
    return out;
}

} // namespace tessel::SavedFrame
