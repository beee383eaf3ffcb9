#pragma once

#include "platform/DynamicColor.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

namespace tessel::calendar {

// A painted button of the window's chrome: an optional symbol, an optional text and an optional
// trailing symbol side by side,
// centred, on an optional capsule, rectangle or circle with an optional border drawn inside it. The
// whole rectangle takes clicks; it holds at least its `minimum` size. It takes the keyboard focus by
// Tab only and then draws the focus ring; the window's own keys reach it through the shortcut registry.
// Owned by the view that places it; main thread.
class ChromeButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Shape { none, capsule, circle };
    struct Face
    {
        QString symbol;
        qreal symbolSize = 13;
        QString text;
        QFont font;
        DynamicColor ink;
        // The symbol's own colour, else `ink`.
        std::optional<DynamicColor> symbolInk;
        Shape shape = Shape::none;
        std::optional<DynamicColor> fill;
        std::optional<DynamicColor> border;
        qreal padding = 0; // left and right of the content
        QSize minimum;
        qreal spacing = 5;
        // A second symbol after the text (a menu's chevron), in its own size and colour.
        QString trailingSymbol;
        qreal trailingSize = 10;
        std::optional<DynamicColor> trailingInk;
        // Digits drawn on one advance (counts that change in place).
        bool fixedDigits = false;
        // Content at the leading edge instead of centred.
        bool leading = false;
    };

    explicit ChromeButton(const Face &face, QWidget *parent = nullptr);

    [[nodiscard]] const Face &face() const { return m_face; }
    void setFace(const Face &face);
    // Label for assistive technology and the tooltip at once.
    void setLabel(const QString &label);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal textWidth() const;
    [[nodiscard]] qreal contentWidth() const;
    Face m_face;
};

} // namespace tessel::calendar
