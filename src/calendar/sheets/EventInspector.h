#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The in-place editor of one occurrence, shown in the week and day grid's popover. A placeholder
// until the event sheets are built: the title with "Details" and "Done"; nothing is edited, so
// nothing is saved. Owned by the popover; main thread.
class EventInspector : public QWidget
{
    Q_OBJECT
public:
    // "Details" saves and calls `onDetails`; "Done" saves and calls `onClose` when the save took.
    EventInspector(const Occurrence &occurrence, bool preview, std::function<void()> onDetails,
                   std::function<void()> onClose, QWidget *parent = nullptr);

    // Whether an event can be edited in place. No event can until the editor is built.
    [[nodiscard]] static bool canEdit(const std::optional<EventRecord> &event);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }

private:
    Occurrence m_occurrence;
};

} // namespace tessel::calendar
