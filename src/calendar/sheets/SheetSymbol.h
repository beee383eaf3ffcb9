#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

namespace tessel::calendar {

// One bundled symbol of the event sheets in a theme role, in a square box of its own. Decoration
// only: hidden from accessibility, it takes no clicks. Main thread.
class SheetSymbol : public QWidget
{
    Q_OBJECT
public:
    SheetSymbol(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    DynamicColor m_role;
};

} // namespace tessel::calendar
