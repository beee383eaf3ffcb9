#pragma once

#include "calendar/assistant/AddressSuggest.h"
#include "calendar/model/Occurrence.h"

#include <QHash>
#include <QObject>

#include <optional>

namespace tessel::calendar {

class CalendarStore;

// The application-wide store of address suggestions, on the main thread. Minimal for now: no
// suggestions, the automatic fill returns at once (and counts its calls), and the earlier place of
// each event an address was written into is kept for the process, until the assistant is built.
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

    // The found address for an occurrence's place; none yet.
    [[nodiscard]] std::optional<AddressSuggest::Suggestion> suggestion(const Occurrence &occurrence) const;
    void dismiss(const Occurrence &occurrence);
    // The place text each filled event had before, by event id.
    [[nodiscard]] const QHash<QString, QString> &applied() const { return m_applied; }
    void markApplied(const QString &eventID, const QString &original);
    void clearApplied(const QString &eventID);

signals:
    void changed();

private:
    using QObject::QObject;
    int m_autoFillCalls = 0;
    QHash<QString, QString> m_applied;
};

} // namespace tessel::calendar
