/*
 * Shows one event as a row with an open button, a Join button while the event has a link, and a
 * divider unless it is the last. The two buttons hold a pointer back to the row and read its
 * values when they paint, so a new event or a new time needs only a repaint, not new widgets.
 * `setEvent` swaps the event in place and `setNow` moves the clock. `syncJoin` serves both the
 * constructor and `setEvent`, and adds, keeps or removes the Join button to match the event.
 */
#include "menubar/kit/EventRow.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/kit/FocusRing.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/SafeLink.h"
#include "menubar/kit/Theme.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel::menubar {

namespace {
// The open button's face: the bar, the title and the time line, painted from the row's values.
class EventRowOpenButton : public QAbstractButton
{
public:
    // `row` is not owned; it is also the parent, so it outlives the button in normal use.
    EventRowOpenButton(const EventRow *row, bool compact, QWidget *parent)
        : QAbstractButton(parent), m_row(row), m_compact(compact)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QFont titleFont() const { return KitLabel::font(m_compact ? 13 : 13.5, QFont::Medium); }
    QFont timeFont(bool soon) const { return KitLabel::font(11.5, soon ? QFont::DemiBold : QFont::Normal); }
    QSize sizeHint() const override
    {
        // Measured with the heavier time font whatever the state, so the hint does not change when
        // the event becomes soon. The bar's height is the lower limit.
        const int text = QFontMetrics(titleFont()).height() + 2 + QFontMetrics(timeFont(true)).height();
        return {200, std::max(text, m_compact ? 26 : 32)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool soon = m_row->soon();
        const int barHeight = m_compact ? 26 : 32;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, (height() - barHeight) / 2.0, 4, barHeight), 2, 2);
        painter.fillPath(bar, Theme::hex(m_row->event().color, Theme::accent()));
        const QFontMetrics titleMetrics(titleFont());
        const QFontMetrics timeMetrics(timeFont(soon));
        const int textHeight = titleMetrics.height() + 2 + timeMetrics.height();
        const int x = 14;
        // The text starts 10 after the 4-wide bar and leaves 8 free on the right: a width of 200
        // gives 178. The floor of 0 keeps a very narrow row from asking for a negative width.
        const int textWidth = std::max(0, width() - x - 8);
        int y = (height() - textHeight) / 2;
        painter.setFont(titleFont());
        painter.setPen(Theme::ink());
        painter.drawText(QRect(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(m_row->title(), Qt::ElideRight, textWidth));
        y += titleMetrics.height() + 2;
        painter.setFont(timeFont(soon));
        painter.setPen(soon ? Theme::now() : Theme::ink2());
        painter.drawText(QRect(x, y, textWidth, timeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         timeMetrics.elidedText(m_row->timeLine(), Qt::ElideRight, textWidth));
        FocusRing::paint(painter, *this, QRectF(rect()), 6);
    }

private:
    const EventRow *m_row;
    bool m_compact;
};

class EventRowJoinButton : public QAbstractButton
{
public:
    EventRowJoinButton(const EventRow *row, QWidget *parent) : QAbstractButton(parent), m_row(row)
    {
        setText(QStringLiteral("Join"));
        setFont(KitLabel::font(12, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shrinks the drawing about its centre while pressed; the widget's own size and click area
        // stay as they are.
        if (isDown()) {
            const QPointF centre = QRectF(rect()).center();
            painter.translate(centre);
            painter.scale(0.97, 0.97);
            painter.translate(-centre);
        }
        const bool soon = m_row->soon();
        QPainterPath capsule;
        const QRectF area(rect());
        // Filled in the accent when the meeting is soon: with the focus it draws inside the ring.
        const QRectF face = FocusRing::faceInside(*this, area);
        capsule.addRoundedRect(face, face.height() / 2, face.height() / 2);
        painter.fillPath(capsule, soon ? Theme::accent() : Theme::accentSoft());
        painter.setPen(soon ? Theme::onAccent() : Theme::accentInk());
        painter.setFont(font());
        painter.drawText(face, Qt::AlignCenter, text());
        FocusRing::paint(painter, *this, area, area.height() / 2);
    }

private:
    const EventRow *m_row;
};
} // namespace

// The start counts and the end does not: an event from 10:00 to 11:00 is on at 10:00 and over at
// 11:00, so back-to-back events are never both on. One of zero length is never on.
bool EventRow::isNow(const DayEvent &e, const QDateTime &now)
{
    return e.start <= now && e.end > now;
}

bool EventRow::soon(const DayEvent &e, const QDateTime &now)
{
    if (isNow(e, now)) return true;
    const qint64 ahead = now.msecsTo(e.start);
    // The lower bound keeps out events already over, whose distance is negative. An event exactly
    // `soonSeconds` away is not soon yet. The product is taken in 64 bits to match `msecsTo`.
    return ahead > 0 && ahead < qint64(soonSeconds) * 1000;
}

// Uses the C locale so the AM and PM marks don't follow the system's language. Full hours lose
// their minutes: 3:00 PM becomes "3 PM", while 3:30 PM stays whole.
QString EventRow::clockText(const QDateTime &time)
{
    QLocale c = QLocale::c();
    QString text = c.toString(time.toLocalTime().time(), QStringLiteral("h:mm AP"));
    text.replace(QLatin1String(":00"), QString());
    return text;
}

// The buttons take their colours and time text from the row while painting, so they are repainted
// along with it. `m_join` is null while the event has no link.
void EventRow::setNow(const QDateTime &now)
{
    m_now = now;
    update();
    if (m_open) m_open->update();
    if (m_join) m_join->update();
}

// Joins up to four parts in order: the countdown or "Now", the day, the hours and the calendar. At
// 10:00, an event from 10:25 to 11:00 in a calendar called Work reads "In 25 min · 10:25 AM to 11
// AM  ·  Work" when the calendar is shown.
QString EventRow::timeLine(const DayEvent &e, bool showDay, bool showCalendar, const QDateTime &now)
{
    QString line;
    if (isNow(e, now)) {
        line = QStringLiteral("Now \u00B7 ");
    } else {
        // Whole minutes truncated toward zero: 4 min 10 s ahead is 4, 59 min 59 s is 59, and an
        // event that began (and already ended) less than a minute ago still counts as 0, shown as 1.
        // The next meeting card and the pill count their own way (rounded up).
        const qint64 minutes = now.msecsTo(e.start) / 60000;
        if (minutes >= 0 && minutes <= 59)
            line = QStringLiteral("In ") + QString::number(std::max<qint64>(1, minutes)) +
                   QStringLiteral(" min \u00B7 ");
    }
    if (showDay) {
        const QDate today = now.toLocalTime().date();
        // Compares local calendar dates, not hours ahead: at 11:50 PM an event at 12:10 AM is
        // already "Tomorrow". Other days get no word.
        if (e.start.toLocalTime().date() == today.addDays(1)) line += QStringLiteral("Tomorrow, ");
    }
    line += clockText(e.start) + QStringLiteral(" to ") + clockText(e.end);
    if (showCalendar && !e.calendarName.isEmpty()) line += QStringLiteral("  \u00B7  ") + e.calendarName;
    return line;
}

void EventRow::join(const JoinLink &link, const QDateTime &start, const JoinAddress &address)
{
    Stats::record(QStringLiteral("panel.join"));
    // A caller's `address` function, when set, decides what is opened; otherwise SafeLink derives
    // it from the link.
    JoinOpener::join(link, address ? address(link) : SafeLink::https(link), start);
}

EventRow::EventRow(const DayEvent &e, bool last, bool compact, bool showDay, bool showCalendar,
                   std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent), m_e(e), m_last(last), m_compact(compact), m_showDay(showDay),
      m_showCalendar(showCalendar), m_onOpen(std::move(onOpen))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    const int pad = compact ? 7 : 9;
    line->setContentsMargins(0, pad, 0, pad);
    line->setSpacing(10);
    m_open = new EventRowOpenButton(this, compact, this);
    // Without a callback the button still shows the event but can't be pressed, and the click is
    // left unconnected, as calling an empty function would throw.
    m_open->setEnabled(bool(m_onOpen));
    m_open->setAccessibleName(accessibleLabel());
    m_open->setAccessibleDescription(accessibleHint());
    if (m_onOpen) connect(m_open, &QAbstractButton::clicked, this, [this] { m_onOpen(); });
    line->addWidget(m_open, 1);
    // Has to be set before `syncJoin`, which adds the Join button to this line.
    m_line = line;
    column->addLayout(line);
    syncJoin();
    if (!last) {
        m_divider = new KitDivider(this);
        column->addWidget(m_divider);
    }
}

// Takes over a new event while keeping the open button and its callback. The divider is made or
// dropped only when `last` no longer matches what is there, so repeated calls don't stack
// dividers.
void EventRow::setEvent(const DayEvent &e, bool last)
{
    m_e = e;
    m_last = last;
    m_open->setAccessibleName(accessibleLabel());
    syncJoin();
    if (last && m_divider) {
        m_divider->hide();
        m_divider->deleteLater();
        m_divider = nullptr;
    } else if (!last && !m_divider) {
        m_divider = new KitDivider(this);
        layout()->addWidget(m_divider);
        // A child made once its parent is on screen starts hidden, so it is shown here; in a
        // hidden row it appears together with the row.
        if (isVisible()) m_divider->show();
    }
    update();
    m_open->update();
}

// Safe to call repeatedly: an existing button is reused, so its click is connected once, and only
// its tooltip is renewed.
void EventRow::syncJoin()
{
    if (!m_e.join) {
        if (m_join) {
            // It may be the sender of the click that led here: it goes later.
            m_join->hide();
            m_join->deleteLater();
            // Cleared at once, though the button is deleted later, so that a link arriving in
            // between gets a new button instead of the dying one.
            m_join = nullptr;
        }
        return;
    }
    if (!m_join) {
        m_join = new EventRowJoinButton(this, this);
        // The link of the moment of the click: the row may have taken a new event since it was made.
        connect(m_join, &QAbstractButton::clicked, this, [this] {
            if (m_e.join) join(*m_e.join, m_e.start, m_joinAddress);
        });
        m_line->addWidget(m_join, 0, Qt::AlignVCenter);
        if (isVisible()) m_join->show();
    }
    // Escapes the service name, since Qt tooltips would read markup in it as rich text; normal
    // white space lets a long one wrap.
    m_join->setToolTip(
        Qt::convertFromPlainText(QStringLiteral("Join on ") + m_e.join->name, Qt::WhiteSpaceNormal));
    m_join->update();
}

QString EventRow::title() const
{
    return m_e.title.isEmpty() ? QStringLiteral("Untitled event") : m_e.title;
}

QString EventRow::accessibleLabel() const
{
    return m_e.title + QStringLiteral(", ") + timeLine();
}

QString EventRow::accessibleHint() const
{
    // Depends only on the callback given at construction, so `setEvent` has no need to set it
    // again.
    return m_onOpen ? QStringLiteral("Opens it in Tessel Calendar") : QString();
}

} // namespace tessel::menubar
