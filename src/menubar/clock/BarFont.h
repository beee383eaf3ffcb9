#pragma once

#include <QFont>
#include <QImage>
#include <QSizeF>

#include <optional>

namespace tessel::menubar {

// Fonts and canvases of the menu bar images. Every size here is in menu bar points, and one point is
// drawn as one logical pixel; images carry the device pixel ratio they are drawn at, so they stay
// sharp on scaled screens. Main thread (prepareInBackground's worker only lays out text).
class BarFont
{
public:
    // The menu bar font's size: the application font's point size (its pixel size when it was set in
    // pixels); 13 when neither is known.
    [[nodiscard]] static double pointSize();
    // Has the system's font configuration read and the font list built on a worker of the global
    // thread pool, by laying out the clock's digits in the bold face the tray's square face measures
    // with, so the first face drawn on the main thread does not wait for them. Needs the application
    // object; its end waits for the worker.
    static void prepareInBackground();
    // The application font's family at `size` points with the weight.
    [[nodiscard]] static QFont system(double size, QFont::Weight weight = QFont::Normal);
    // The same face; its digits share one advance, so the clock does not jitter as it ticks.
    [[nodiscard]] static QFont monospacedDigits(double size, QFont::Weight weight = QFont::Normal);
    // Bold, and condensed when the family has a condensed face.
    [[nodiscard]] static QFont condensedBold(double size);
    [[nodiscard]] static double capHeight(const QFont &font);
    // The point size a font was made with by the functions above.
    [[nodiscard]] static double sizeOf(const QFont &font);

    // A transparent canvas of `size` points at `ratio()` device pixels per point.
    [[nodiscard]] static QImage canvas(const QSizeF &size);
    // The device pixel ratio images are drawn at: the override while one is held, else the primary
    // screen's, else 1.
    [[nodiscard]] static qreal ratio();

    // Holds a device pixel ratio for the images drawn during its life (screenshots draw at 4).
    class RatioScope
    {
    public:
        explicit RatioScope(qreal ratio);
        ~RatioScope();
        RatioScope(const RatioScope &) = delete;
        RatioScope &operator=(const RatioScope &) = delete;

    private:
        std::optional<qreal> m_previous;
    };
};

} // namespace tessel::menubar
