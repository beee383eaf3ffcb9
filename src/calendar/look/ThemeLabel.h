#pragma once

#include "platform/DynamicColor.h"

#include <QLabel>

namespace tessel::calendar {

// A text of the event sheets and the typed-entry views: plain text (event, template and calendar texts
// are never markup), in a font and a theme role resolved against its own palette, again whenever that
// or its parent changes, so it follows the light or dark look of the window it is in. Main thread.
class ThemeLabel : public QLabel
{
    Q_OBJECT
public:
    ThemeLabel(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent = nullptr);

    void setRole(const DynamicColor &role);
    [[nodiscard]] DynamicColor role() const { return m_role; }
    // The colour it draws in now.
    [[nodiscard]] QColor ink() const { return palette().color(QPalette::WindowText); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void apply();

    DynamicColor m_role;
};

} // namespace tessel::calendar
