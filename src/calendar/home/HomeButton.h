#pragma once

#include "platform/DynamicColor.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The home view's text buttons: a label (with a symbol before it when given) on an optional capsule of
// a theme colour, at least 44 points high; the whole frame takes the click. The keyboard's focus rings it
// in the accent; a capsule then draws inside the ring, apart by a gap of what lies behind, so the ring
// reads on a capsule of the accent's own colour too. Owned by its parent; main thread.
class HomeButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        std::optional<DynamicColor> fill;
        DynamicColor ink;
        QFont font;
        QString symbol;
        int padX = 14;
        int minHeight = 44;
    };
    static constexpr int symbolGap = 6;
    static constexpr qreal ringWidth = 2;
    // Between the ring and the capsule inside it.
    static constexpr qreal ringGap = 2;

    HomeButton(const QString &text, const Look &look, QWidget *parent = nullptr);

    [[nodiscard]] const Look &look() const { return m_look; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace tessel::calendar
