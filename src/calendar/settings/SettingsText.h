#pragma once

#include "platform/DynamicColor.h"

#include <QLabel>

#include <functional>

namespace tessel::calendar {

// A plain-text label of the settings sheet whose colour is a design token read as it paints, so a
// theme or light-and-dark switch shows at the next paint. It wraps at its width when asked. Texts are
// never read as markup. A text that does not wrap and is wider than the label ends in "…" instead of
// being cut. Main thread.
class SettingsText : public QLabel
{
    Q_OBJECT
public:
    SettingsText(const QString &text, const QFont &font, std::function<DynamicColor()> role,
                 QWidget *parent = nullptr);
    [[nodiscard]] QColor roleColor() const { return m_role().resolve(palette()); }
    // The text as drawn at the label's width now.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<DynamicColor()> m_role;
};

} // namespace tessel::calendar
