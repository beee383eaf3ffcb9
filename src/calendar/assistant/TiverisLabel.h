#pragma once

#include "platform/DynamicColor.h"

#include <QLabel>

namespace tessel::calendar {

// A plain-text label of the assistant's views whose text colour is a light and dark pair: it takes
// the pair's colour for the palette it inherits, again whenever that palette changes.
class TiverisLabel : public QLabel
{
    Q_OBJECT
public:
    TiverisLabel(const QString &text, const QFont &font, DynamicColor color, QWidget *parent = nullptr);

    [[nodiscard]] DynamicColor color() const { return m_color; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolour();
    DynamicColor m_color;
    bool m_recolouring = false;
};

} // namespace tessel::calendar
