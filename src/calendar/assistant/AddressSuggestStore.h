#pragma once

#include <QObject>

namespace tessel::calendar {

class CalendarStore;

// The application-wide store of address suggestions, on the main thread. Minimal for now: the
// automatic fill returns at once (and counts its calls), until the assistant is built.
class AddressSuggestStore : public QObject
{
    Q_OBJECT
public:
    [[nodiscard]] static AddressSuggestStore &shared();
    // Fills in addresses for the next fourteen days' events with a vague place, when switched on.
    void autoFill(CalendarStore &store);
    [[nodiscard]] int autoFillCalls() const { return m_autoFillCalls; }

private:
    using QObject::QObject;
    int m_autoFillCalls = 0;
};

} // namespace tessel::calendar
