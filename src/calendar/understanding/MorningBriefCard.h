#pragma once

#include "calendar/understanding/MorningBrief.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tessel::calendar {

// The card of today's morning brief: "Good morning", the brief's sentences, a button that talks it
// over with the assistant (`onAsk`) and one that puts the brief away for the day (`onDismiss`). A
// least stand-in until the brief's card is built: no folding, plain widgets in the window's palette.
// Owned by the sidebar; main thread.
class MorningBriefCard : public QWidget
{
    Q_OBJECT
public:
    MorningBriefCard(const MorningBrief &brief, std::function<void()> onAsk, std::function<void()> onDismiss,
                     QWidget *parent = nullptr);

    [[nodiscard]] const MorningBrief &brief() const { return m_brief; }
    [[nodiscard]] QAbstractButton *askButton() const { return m_ask; }
    [[nodiscard]] QAbstractButton *dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MorningBrief m_brief;
    QAbstractButton *m_ask;
    QAbstractButton *m_dismiss;
};

} // namespace tessel::calendar
