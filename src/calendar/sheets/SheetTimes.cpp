#include "calendar/sheets/SheetTimes.h"

#include "calendar/look/Format.h"
#include "calendar/rules/ZonedWallClock.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

namespace tessel::calendar {

namespace {
const QDateTime sheetTimesEarliest(QDate(1900, 1, 1), QTime(0, 0));

// The instant a picker's wall clock names. A time typed in an hour the clocks show twice is its first
// pass, as a calendar file reads it (Qt takes the second).
QDateTime sheetTimesInstant(const QDateTime &value)
{
    const QDateTime first = ZonedWallClock::localInstant(value.date(), value.time());
    return first.isValid() ? first : value;
}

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
        m_startValue = m_allDay ? QDateTime(value.date(), m_startValue.time()) : sheetTimesInstant(value);
        keepEndAfterStart();
    });
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        m_endValue = m_allDay ? QDateTime(value.date(), m_endValue.time()) : sheetTimesInstant(value);
    });
    connect(m_end, &QAbstractSpinBox::editingFinished, this, &SheetTimes::keepEndAfterStart);
    // A click into a part of the date or the time picks that part whole, so digits typed next replace
    // it ("16" makes the hour 16) instead of going in beside what stands there.
    for (QDateTimeEdit *edit : {m_start, m_end})
        if (auto *line = edit->findChild<QLineEdit *>()) line->installEventFilter(this);
    setAllDay(false);
}

bool SheetTimes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    for (QDateTimeEdit *edit : {m_start, m_end}) {
        if (watched->parent() != edit) continue;
        // After the line has placed its cursor for this click.
        QMetaObject::invokeMethod(
            edit,
            [edit] {
                if (edit->hasFocus() && !edit->findChild<QLineEdit *>()->hasSelectedText())
                    edit->setSelectedSection(edit->currentSection());
            },
            Qt::QueuedConnection);
    }
    return false;
}

void SheetTimes::keepEndAfterStart()
{
    // The end takes nothing before the start: its calendar offers no earlier day, and an end before
    // the start moves up to it, once the person has done typing in it. A minimum on the picker itself
    // would refuse the first digit of a later hour ("1" of "11" would stand for 1:00).
    if (QCalendarWidget *calendar = m_end->calendarWidget()) calendar->setMinimumDate(m_start->date());
    if (m_end->hasFocus()) return;
    const bool before = m_allDay ? m_end->date() < m_start->date() : m_end->dateTime() < m_start->dateTime();
    if (before) m_end->setDateTime(m_start->dateTime());
}

void SheetTimes::set(const QDateTime &start, const QDateTime &end)
{
    const QDateTime from = start.toLocalTime();
    const QDateTime to = end.toLocalTime();
    m_start->setDateTime(from);
    m_end->setDateTime(to);
    m_startValue = from;
    m_endValue = to;
    keepEndAfterStart();
}

void SheetTimes::setAllDay(bool allDay)
{
    m_allDay = allDay;
    const QString date = QLocale().dateFormat(QLocale::ShortFormat);
    // Hours and minutes on the window's clock, never seconds (the locale's short form may carry them).
    const QString clock = Format::twelveHour() ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm");
    const QString format = allDay ? date : date + QLatin1Char(' ') + clock;
    m_start->setDisplayFormat(format);
    m_end->setDisplayFormat(format);
    // A picker that changed its format shows the kept values again.
    if (m_startValue.isValid()) set(m_startValue, m_endValue);
}

} // namespace tessel::calendar
