#pragma once

#include "calendar/detail/ZoneRow.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace tessel::calendar {

class TesselMenu;

// The time-zone card of an event: a "TIME ZONES" heading with "Hide Time Zones", then a box with
// one line per zone (sun or moon, city and note, the event's span there with its day mark, and a
// remove button for an added city), and at its foot the menu that adds one of the offered cities
// (never one already shown) or, with six added, the sentence saying so. `stored` is the number of
// added cities stored (some may not show as a line of their own); -1 counts the removable lines. Holds no
// state: the detail view rebuilds it from its rows. Main thread.
class ZonesCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *heading = "TIME ZONES";
    static constexpr const char *hideTitle = "Hide Time Zones";
    static constexpr const char *addTitle = "Add a Time Zone";
    static constexpr int menuWidth = 250;

    ZonesCard(const QList<ZoneRow> &rows, std::function<void()> onHide,
              std::function<void(const QString &)> onAdd, std::function<void(const QString &)> onRemove,
              int stored = -1, QWidget *parent = nullptr);

    // "Up to 6 added cities. Remove one to add another."
    [[nodiscard]] static QString limitSentence();
    // " +1", " -1" or nothing.
    [[nodiscard]] static QString dayMark(int dayShift);
    // What a zone line says to assistive technology.
    [[nodiscard]] static QString spoken(const ZoneRow &row);
    // The identifiers the add menu offers: the offered cities not shown, in their order.
    [[nodiscard]] static QStringList addable(const QList<ZoneRow> &rows);

    [[nodiscard]] QAbstractButton *hideButton() const { return m_hide; }
    [[nodiscard]] TesselMenu *addMenu() const { return m_add; }
    [[nodiscard]] QLabel *limitLabel() const { return m_limit; }
    [[nodiscard]] const QList<QAbstractButton *> &removeButtons() const { return m_removes; }
    [[nodiscard]] const QList<QWidget *> &lines() const { return m_lines; }

private:
    QAbstractButton *m_hide = nullptr;
    TesselMenu *m_add = nullptr;
    QLabel *m_limit = nullptr;
    QList<QAbstractButton *> m_removes;
    QList<QWidget *> m_lines;
};

} // namespace tessel::calendar
