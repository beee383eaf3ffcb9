#pragma once

#include "calendar/model/Occurrence.h"

#include <QAbstractButton>

namespace tessel::calendar {

// An all-day event (or one of 24 hours or more) in the sidebar's up-next list: its title on one line
// on a rounded tag tinted with its calendar's colour. Hover help: the title. A click opens the event.
// Owned by the up-next list; main thread.
class SidebarPill : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SidebarPill(const Occurrence &occurrence, QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Occurrence m_occurrence;
};

} // namespace tessel::calendar
