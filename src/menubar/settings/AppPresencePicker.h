#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::menubar {

class AppPresence;
class KitLabel;

// WCAG 2.0 luminance and contrast over channel values from 0 to 1, and the black or white label
// that reads best on a colour.
namespace PresenceContrast {
[[nodiscard]] double luminance(double r, double g, double b);
[[nodiscard]] double ratio(double a, double b);
// True when white text contrasts at least as well as black (a tie goes to white).
[[nodiscard]] bool whiteWins(double luminance);
// White or black for a label on `color`; white when the colour is not valid.
[[nodiscard]] QColor labelOn(const QColor &color);
} // namespace PresenceContrast

// The control that chooses between the tray and the taskbar: a heading, a two-segment switch that
// writes the choice straight into the presence, and a caption that explains the current choice.
// Left and Right arrows step the choice (wrapping) while the switch has focus. It follows the
// presence, so every picker and the "Show In" menu agree.
class AppPresencePicker : public QWidget
{
    Q_OBJECT
public:
    struct Style
    {
        std::function<QColor()> accent; // default: the platform's highlight
        std::function<QColor()> ground; // default: the text colour at 6 percent
        QString label = QStringLiteral("Show in");
        std::optional<std::function<QColor()>> selectedLabel; // none: black or white by contrast
        std::function<QColor()> captionColor;                 // default: the text colour at 75 percent
        bool showsCaption = true;
    };

    explicit AppPresencePicker(AppPresence &presence, QWidget *parent = nullptr);
    AppPresencePicker(AppPresence &presence, const Style &style, QWidget *parent = nullptr);

    // Moves the choice by -1 or +1, wrapping.
    void step(int by);
    [[nodiscard]] QString caption() const;
    [[nodiscard]] QWidget *switchWidget() const { return m_switch; }
    [[nodiscard]] QColor selectedLabelColor() const;
    [[nodiscard]] QColor accentColor() const;
    [[nodiscard]] QColor groundColor() const;
    [[nodiscard]] AppPresence &presence() const { return m_presence; }

private:
    AppPresence &m_presence;
    Style m_style;
    QWidget *m_switch = nullptr;
    KitLabel *m_caption = nullptr;
};

} // namespace tessel::menubar
