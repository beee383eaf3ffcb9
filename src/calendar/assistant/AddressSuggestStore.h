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
    // The switch that lets the assistant fill in addresses on the person's own events by itself.
    static constexpr const char *autoKey = "tiveris.address.auto";
    // The stored Boolean under `autoKey`; true when it is unset or holds anything else.
    [[nodiscard]] static bool autoOn();

    [[nodiscard]] static AddressSuggestStore &shared();
    // Fills in addresses for the next fourteen days' events with a vague place, when switched on.
    void autoFill(CalendarStore &store);
    [[nodiscard]] int autoFillCalls() const { return m_autoFillCalls; }

private:
    using QObject::QObject;
    int m_autoFillCalls = 0;
};

} // namespace tessel::calendar
