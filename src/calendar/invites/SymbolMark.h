#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

namespace tessel::calendar {

// One bundled symbol of the invitation views, drawn in a theme role at paint time, in a box of its
// own (wider than the symbol where the design gives the symbol a frame). Hidden from accessibility.
// Main thread.
class SymbolMark : public QWidget
{
    Q_OBJECT
public:
    SymbolMark(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] DynamicColor role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    DynamicColor m_role;
};

} // namespace tessel::calendar
