#include "calendar/sheets/SheetTimes.h"

#include <QDateTimeEdit>
#include <QLocale>

namespace tessel::calendar {

namespace {
const QDateTime sheetTimesEarliest(QDate(1900, 1, 1), QTime(0, 0));

QDateTimeEdit *sheetTimesPicker(QWidget *parent, const QFont &font)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setCalendarPopup(true);
    edit->setTimeSpec(Qt::LocalTime);
    edit->setFont(font);
    edit->setMinimumDateTime(sheetTimesEarliest);
    return edit;
}
} // namespace

SheetTimes::SheetTimes(QWidget *sheet, const QFont &font)
    : QObject(sheet), m_start(sheetTimesPicker(sheet, font)), m_end(sheetTimesPicker(sheet, font))
{
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        m_startValue = m_allDay ? QDateTime(value.date(), m_startValue.time()) : value;
        m_end->setMinimumDateTime(value);
    });
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        m_endValue = m_allDay ? QDateTime(value.date(), m_endValue.time()) : value;
    });
    setAllDay(false);
}

void SheetTimes::set(const QDateTime &start, const QDateTime &end)
{
    const QDateTime from = start.toLocalTime();
    const QDateTime to = end.toLocalTime();
    m_end->setMinimumDateTime(sheetTimesEarliest);
    m_start->setDateTime(from);
    m_end->setDateTime(to);
    m_end->setMinimumDateTime(from);
    m_startValue = from;
    m_endValue = to;
}

void SheetTimes::setAllDay(bool allDay)
{
    m_allDay = allDay;
    const QLocale locale;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QString format = allDay ? date : date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    m_start->setDisplayFormat(format);
    m_end->setDisplayFormat(format);
    // A picker that changed its format shows the kept values again.
    if (m_startValue.isValid()) set(m_startValue, m_endValue);
}

} // namespace tessel::calendar
