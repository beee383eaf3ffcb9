#pragma once

#include <QCheckBox>

#include <functional>

namespace tessel::calendar {

// A switch row of the settings sheet: the platform's check box with the title as its label in the
// body font (the window's palette gives it the ink colour), at least 48 tall. It shows `isOn` and hands each
// flip to `setOn`, as a two-way binding. The whole row takes clicks, not only the box and its title.
// The box wears a rim in the theme's muted colour, so an empty box shows on a dark card too. Main
// thread.
class SettingsToggle : public QCheckBox
{
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 48;

    SettingsToggle(const QString &title, bool isOn, std::function<void(bool)> setOn,
                   QWidget *parent = nullptr);

protected:
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar
