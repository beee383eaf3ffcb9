#include "calendar/shell/SidebarRow.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int sideRowPad = 18;
constexpr int sideRowDot = 10;
constexpr int sideRowGap = 10;
constexpr int sideRowLineGap = 1;

QFont sideRowTimeFont(bool running)
{
    return ChromePaint::font(11, running ? QFont::Bold : QFont::Medium);
}
QFont sideRowTitleFont()
{
    return ChromePaint::font(13, QFont::DemiBold);
}
QFont sideRowPlaceFont()
{
    return ChromePaint::font(11);
}
} // namespace

SidebarRow::SidebarRow(const Occurrence &occurrence, const QDateTime &now, qint64 unshown, QWidget *parent)
    : QAbstractButton(parent), m_occurrence(occurrence), m_running(occurrence.isRunning(now)),
      m_unanswered(occurrence.tentative || occurrence.pending),
      m_span(Format::span(occurrence.start, occurrence.end))
{
    m_time = timeFor(m_running);
    if (occurrence.location && !occurrence.location->isEmpty()) {
        QString place = *occurrence.location;
        place.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
        place.replace(QLatin1Char('\n'), QStringLiteral(", "));
        place.replace(QLatin1Char('\r'), QStringLiteral(", "));
        m_place = place;
    }
    if (unshown > 0) m_unshown = UnshownStarts::note(unshown);
    QString help = occurrence.title + QLatin1Char('\n') + m_span;
    if (occurrence.location) help += QLatin1Char('\n') + *occurrence.location;
    if (unshown > 0) help += QLatin1Char('\n') + m_unshown;
    help += QLatin1Char('\n') + occurrence.calendarTitle;
    setToolTip(help);
    AccessibleRole::set(this, QAccessible::Button);
    setAccessibleName(occurrence.title + QStringLiteral(", ") + m_span +
                      (unshown > 0 ? QStringLiteral(", ") + UnshownStarts::spoken(unshown) : QString()) +
                      (m_unanswered ? QStringLiteral(", not answered yet") : QString()));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString SidebarRow::timeFor(bool running) const
{
    return running ? QStringLiteral("Now, until ") + Format::clock(m_occurrence.end) : m_span;
}

void SidebarRow::setNow(const QDateTime &now)
{
    const bool running = m_occurrence.isRunning(now);
    if (running == m_running) return;
    m_running = running;
    m_time = timeFor(running);
    // A running row has its own padding and a bolder time line: its height is measured again.
    for (Wrapped &kept : m_wrapped)
        kept.width = -1;
    updateGeometry();
    update();
}

qreal SidebarRow::textWidth(int width) const
{
    return std::max(1, width - 2 * sideRowPad - sideRowDot - sideRowGap);
}

const SidebarRow::Wrapped &SidebarRow::wrapped(int width) const
{
    for (const Wrapped &kept : m_wrapped)
        if (kept.width == width) return kept;
    m_wrappedLast = (m_wrappedLast + 1) % int(m_wrapped.size());
    Wrapped &made = m_wrapped[size_t(m_wrappedLast)];
    made.width = width;
    made.title = TextLines::wrap(m_occurrence.title, sideRowTitleFont(), textWidth(width), 2);
    made.place =
        m_place.isEmpty() ? QStringList() : TextLines::wrap(m_place, sideRowPlaceFont(), textWidth(width), 3);
    const int pad = m_running ? 5 : 4;
    const QFontMetricsF title(sideRowTitleFont());
    const QFontMetricsF place(sideRowPlaceFont());
    qreal height = QFontMetricsF(sideRowTimeFont(m_running)).height() + sideRowLineGap;
    const qsizetype titles = std::max<qsizetype>(1, made.title.size());
    height += title.lineSpacing() * qreal(titles - 1) + title.height();
    const qsizetype places = made.place.size();
    if (places > 0) height += sideRowLineGap + place.lineSpacing() * qreal(places - 1) + place.height();
    if (!m_unshown.isEmpty()) height += sideRowLineGap + place.height();
    made.height = int(std::ceil(height)) + 2 * pad;
    return made;
}

QSize SidebarRow::sizeHint() const
{
    return {280, heightForWidth(280)};
}

int SidebarRow::heightForWidth(int width) const
{
    return wrapped(width).height;
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Platform::rgb(m_occurrence.colorHex);
    if (m_running) {
        QColor band = colour;
        band.setAlphaF(0.3);
        ChromePaint::rounded(painter, QRectF(rect()).adjusted(10, 0, -10, 0), 7, band);
    }
    if (isDown()) painter.setOpacity(0.6);
    const int pad = m_running ? 5 : 4;
    const QRectF dot(sideRowPad, pad + 3, sideRowDot, sideRowDot);
    if (m_unanswered) {
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(dot);
    }
    const qreal x = sideRowPad + sideRowDot + sideRowGap;
    const qreal room = textWidth(width());
    qreal y = pad;
    const QFont timeFont = sideRowTimeFont(m_running);
    const QFontMetricsF time(timeFont);
    painter.setPen(ChromePaint::color(m_running ? Theme::ink() : Theme::muted(), this));
    FixedDigits::draw(painter, TextLines::elided(m_time, timeFont, room), QRectF(x, y, room, time.height()),
                      timeFont, Qt::AlignLeft | Qt::AlignVCenter);
    y += time.height() + sideRowLineGap;
    QFont titleFont = sideRowTitleFont();
    titleFont.setStrikeOut(m_occurrence.declined);
    const QFontMetricsF title(titleFont);
    painter.setFont(titleFont);
    painter.setPen(ChromePaint::color(Theme::ink(), this));
    for (const QString &line : wrapped(width()).title) {
        painter.drawText(QRectF(x, y, room, title.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += title.lineSpacing();
    }
    y += title.height() - title.lineSpacing();
    const QStringList places = wrapped(width()).place;
    if (!places.isEmpty()) {
        y += sideRowLineGap;
        const QFontMetricsF place(sideRowPlaceFont());
        painter.setFont(sideRowPlaceFont());
        painter.setPen(ChromePaint::color(m_running ? Theme::ink2() : Theme::muted(), this));
        for (const QString &line : places) {
            painter.drawText(QRectF(x, y, room, place.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += place.lineSpacing();
        }
        y += place.height() - place.lineSpacing();
    }
    if (!m_unshown.isEmpty()) {
        y += sideRowLineGap;
        const QFont font = sideRowPlaceFont();
        painter.setFont(font);
        painter.setPen(ChromePaint::color(m_running ? Theme::ink2() : Theme::muted(), this));
        painter.drawText(QRectF(x, y, room, QFontMetricsF(font).height()), Qt::AlignLeft | Qt::AlignVCenter,
                         TextLines::elided(m_unshown, font, room));
    }
    if (hasFocus()) ChromePaint::focusRing(painter, QRectF(rect()).adjusted(8, 0, -8, 0), 7, this);
}

} // namespace tessel::calendar
