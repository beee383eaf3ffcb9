#pragma once

#include "calendar/understanding/MorningBrief.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace tessel::calendar {

class MorningBriefButton;

// The sidebar's card of today's morning brief, folded at first: "Good morning" with the first
// sentence on one line and a chevron; opened, every sentence and "Talk it over with Tiveris"
// (`onAsk`). A cross puts the brief away for the day (`onDismiss`). On the `card` fill with a 1-pixel
// `line` edge, radius 10. Owned by the sidebar; main thread.
class MorningBriefCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *title = "Good morning";
    static constexpr const char *askTitle = "Talk it over with Tiveris";

    MorningBriefCard(const MorningBrief &brief, std::function<void()> onAsk, std::function<void()> onDismiss,
                     QWidget *parent = nullptr);

    [[nodiscard]] const MorningBrief &brief() const { return m_brief; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open);
    [[nodiscard]] MorningBriefButton *foldButton() const { return m_fold; }
    [[nodiscard]] QAbstractButton *askButton() const;
    [[nodiscard]] QAbstractButton *dismissButton() const;
    // The sentence labels shown while open.
    [[nodiscard]] const QList<QLabel *> &lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyOpen();

    MorningBrief m_brief;
    bool m_open = false;
    MorningBriefButton *m_fold;
    MorningBriefButton *m_dismiss;
    MorningBriefButton *m_ask;
    QList<QLabel *> m_lines;
};

} // namespace tessel::calendar
