#pragma once

#include "calendar/model/Occurrence.h"

#include <QWidget>

namespace tessel::calendar {

struct EventCardPreview;

// The card of one occurrence. A placeholder until the event card is built: its title and its time
// span, in the full or the compact form (the week and day grid's popover). Owned by whoever shows
// it; main thread.
class EventDetailView : public QWidget
{
    Q_OBJECT
public:
    // The compact form's width.
    static constexpr int compactWidth = 320;

    // `preview` stands for card data given instead of calendar data; none here.
    explicit EventDetailView(const Occurrence &occurrence, const EventCardPreview *preview = nullptr,
                             bool compact = false, QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] bool compact() const { return m_compact; }

private:
    Occurrence m_occurrence;
    bool m_compact;
};

} // namespace tessel::calendar
