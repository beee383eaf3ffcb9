#pragma once

#include "platform/DynamicColor.h"

#include <QLabel>

namespace tessel::calendar {

// A text of the typed-entry views: plain text (typed, template and calendar texts are never markup) in
// a font and a theme role that follows the light or dark palette it stands in. Main thread.
class EntryLabel : public QLabel
{
    Q_OBJECT
public:
    EntryLabel(const QString &text, const QFont &font, const DynamicColor &role, QWidget *parent = nullptr);
    void setRole(const DynamicColor &role);
    [[nodiscard]] QColor ink() const { return palette().color(QPalette::WindowText); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void apply();
    DynamicColor m_role;
};

} // namespace tessel::calendar
