#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// One segment of the settings sheet's segmented picker: its title on a rounded rectangle, the marked
// one filled with the accent and titled semibold in the ink that reads on it, the others on the
// raised colour with a hairline. Colours are the theme's, read against the palette as it paints, so
// the mark shows in light and dark alike. Tab reaches it and it draws the accent ring while focused;
// Space presses it. Main thread.
class SettingsSegment : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minimumHeight = 30;

    explicit SettingsSegment(const QString &title, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar
