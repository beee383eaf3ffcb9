#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

namespace tessel::calendar {

// One small mark of the duplicates card: a bundled symbol in a theme role, or (with the symbol
// "circle.fill") a filled dot, drawn at paint time against the host's palette. `setBaseline` sits
// the mark on a text line's baseline, for marks in a row aligned on the first baseline. Main thread.
class DuplicatesMark : public QWidget
{
    Q_OBJECT
public:
    DuplicatesMark(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent = nullptr);

    // Makes the mark `ascent` high with the symbol's bottom on that line.
    void setBaseline(qreal ascent);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] DynamicColor role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    DynamicColor m_role;
    qreal m_ascent = 0;
};

} // namespace tessel::calendar
