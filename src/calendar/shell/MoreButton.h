#pragma once

#include "calendar/shell/ChromeButton.h"

namespace tessel::calendar {

// The line that stands for a list's rows left out: "+12 more" in accent ink, semibold, at the
// leading edge. A click, Return or Space shows more of them; the list that made it decides how many
// and whether the line stays. Owned by that list; main thread.
class MoreButton : public ChromeButton
{
    Q_OBJECT
public:
    static constexpr int lineHeight = 24;

    explicit MoreButton(qsizetype count, QWidget *parent = nullptr);

    [[nodiscard]] qsizetype count() const { return m_count; }
    void setCount(qsizetype count);
    // "+12 more".
    [[nodiscard]] static QString text(qsizetype count);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    qsizetype m_count = 0;
};

} // namespace tessel::calendar
