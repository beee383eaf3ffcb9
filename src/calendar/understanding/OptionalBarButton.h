#pragma once

#include "platform/DynamicColor.h"

#include <QAbstractButton>

namespace tessel::calendar {

// One button of the optional-event bar: a symbol and a label on one line in a capsule at least 50
// high, the label shrinking to 0.8 of its size before it is cut. `filled` paints the capsule in the
// accent with its text on it; otherwise the capsule is `raised`, edged with `line`, its text `ink`.
// Hits land anywhere on the capsule. Main thread.
class OptionalBarButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 50;
    static constexpr double shrinkFloor = 0.8;

    OptionalBarButton(const QString &text, const QString &symbol, bool filled, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The label's font as drawn at the button's width now (shrunk when the label does not fit).
    [[nodiscard]] QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;

private:
    [[nodiscard]] QFont baseFont() const;
    [[nodiscard]] qreal contentWidth(const QFont &font) const;

    QString m_symbol;
    bool m_filled;
};

} // namespace tessel::calendar
