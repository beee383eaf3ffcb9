#pragma once

#include <QDateTime>
#include <QObject>

class QDateTimeEdit;
class QFont;
class QWidget;

namespace tessel::calendar {

// The start and end pickers of a sheet: two date-and-time fields (a calendar drops down) that show
// the date alone for an all-day event, the date and the hour and minute otherwise (the locale's short
// date, the window's 12- or 24-hour clock); the end picker takes no date before the start. A click
// into a part of a picker selects that part, so typed digits replace it. While only the date shows,
// the values keep their time of day. Owned by the sheet; main thread.
class SheetTimes : public QObject
{
    Q_OBJECT
public:
    SheetTimes(QWidget *sheet, const QFont &font);

    [[nodiscard]] QDateTimeEdit *startEdit() const { return m_start; }
    [[nodiscard]] QDateTimeEdit *endEdit() const { return m_end; }
    [[nodiscard]] QDateTime start() const { return m_startValue; }
    [[nodiscard]] QDateTime end() const { return m_endValue; }
    [[nodiscard]] bool allDay() const { return m_allDay; }

    void set(const QDateTime &start, const QDateTime &end);
    void setAllDay(bool allDay);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepEndAfterStart();

    QDateTimeEdit *m_start;
    QDateTimeEdit *m_end;
    QDateTime m_startValue;
    QDateTime m_endValue;
    bool m_allDay = false;
};

} // namespace tessel::calendar
