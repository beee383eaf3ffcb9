#pragma once

#include <QWidget>

namespace tessel::calendar {

// The hairline between two rows of a settings card: one point in the theme's line colour across the
// row area. Assistive technology does not see it. Main thread.
class SettingsLine : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar
