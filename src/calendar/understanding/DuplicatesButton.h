#pragma once

#include "calendar/understanding/DuplicatesControl.h"

namespace tessel::calendar {

// A button of the duplicates card: "Show once" on an accent capsule padded 10 left and right, or a
// text alone ("Keep both", "Show 3 more") in the accent's ink; both at least 24 high, 11.5 semibold,
// the whole frame taking the click. The card draws the focus ring around it. Main thread.
class DuplicatesButton : public DuplicatesControl
{
    Q_OBJECT
public:
    enum class Kind { capsule, text };
    static constexpr int minHeight = 24;
    static constexpr int capsulePadding = 10;
    static constexpr qreal textSize = 11.5;

    DuplicatesButton(Kind kind, const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // A capsule's ring follows the capsule.
    [[nodiscard]] qreal ringRadius() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};

} // namespace tessel::calendar
