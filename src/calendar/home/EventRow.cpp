/*
 * Measures and paints one agenda row from a snapshot, the Look. lookAt builds it from an
 * occurrence, a time and a width; refresh stores it in m_look at construction and on each shared
 * minute beat, resizeEvent stores it again for a new width, and paintEvent draws from it, taking
 * the bar's colour and the struck state from the occurrence itself. heightForWidth builds its own
 * Look for the width it is asked about. Measuring and painting share the font and width helpers,
 * but each adds up the lines and gaps for itself, so a change to one sum has to be made in the
 * other.
 */
#include "calendar/home/EventRow.h"

#include "calendar/home/MinuteTick.h"
#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/rules/UnshownStarts.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/understanding/OptionalEvents.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int eventRowFactsSpacing = 10;
constexpr int eventRowDetailSpacing = 3;
constexpr int eventRowTimeSpacing = 2;
constexpr int eventRowIconGap = 4;
constexpr qreal eventRowShrink = 0.8;

QFont eventRowStartFont()
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
}
QFont eventRowEndFont()
{
    return Theme::font(Theme::TextStyle::caption);
}
QFont eventRowRunningFont()
{
    QFont font = Theme::font(Theme::TextStyle::caption2, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return font;
}
QFont eventRowTitleFont(bool struck)
{
    QFont font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    font.setStrikeOut(struck);
    return font;
}
QFont eventRowPlaceFont()
{
    return Theme::font(Theme::TextStyle::footnote);
}
QFont eventRowGuestsFont()
{
    return Theme::font(Theme::TextStyle::caption);
}
QFont eventRowTagFont()
{
    return Theme::font(Theme::TextStyle::caption, QFont::DemiBold);
}

// Rounded up to a whole number, so stacked lines keep whole steps and measuring and painting add
// up the same way: a font height of 17.2 counts as 18.
qreal eventRowLineHeight(const QFont &font)
{
    return std::ceil(QFontMetricsF(font).height());
}

// The x where the details begin and how wide they may be.
qreal eventRowDetailsX()
{
    // With the constants as they are, 8 + 12 + 64 + 12 + 4 + 12 = 112. paintEvent places the
    // colour bar with a sum of its own, which has to stay in step with this one.
    return EventRow::outerPad + EventRow::innerPadX + EventRow::timeWidth + EventRow::spacing +
           EventRow::barWidth + EventRow::spacing;
}
// A row 320 wide leaves 320 - 112 - 12 - 12 - 8 = 176 for the details. At 144 or less the result
// is held at 0 instead of turning negative.
qreal eventRowDetailsWidth(int width)
{
    // The trailing spacer (least length 0) still keeps its spacing from the details.
    return std::max<qreal>(0, width - eventRowDetailsX() - EventRow::spacing - EventRow::innerPadX -
                                  EventRow::outerPad);
}

// Guests count as a fact even when their number is 0, because the optional is tested for holding a
// value. Height and painting both ask here, so the facts line is reserved exactly when it is
// drawn.
bool eventRowHasFacts(const EventRow::Look &look)
{
    return look.place || look.guests || !look.tags.isEmpty() || !look.unshown.isEmpty();
}

// Puts one gap of 3 between neighbouring parts: title and facts have one gap, and a running line
// above them makes it two, 6 in all. paintEvent walks the same parts in the same order.
qreal eventRowDetailsHeight(const EventRow::Look &look)
{
    qreal height = 0;
    int parts = 0;
    if (!look.runningLine.isEmpty()) {
        height += eventRowLineHeight(eventRowRunningFont());
        ++parts;
    }
    // An empty title still takes one line, and paintEvent leaves the same space. The unstruck font
    // serves for every title, since a strikeout adds no height.
    height += std::max<qsizetype>(1, look.titleLines.size()) * eventRowLineHeight(eventRowTitleFont(false));
    ++parts;
    if (eventRowHasFacts(look)) {
        // The facts sit side by side on one line, so the tallest of the three fonts sets its
        // height, whichever facts are present.
        height += std::max({eventRowLineHeight(eventRowPlaceFont()), eventRowLineHeight(eventRowGuestsFont()),
                            eventRowLineHeight(eventRowTagFont())});
        ++parts;
    }
    return height + (parts - 1) * eventRowDetailSpacing;
}

qreal eventRowTimeHeight()
{
    return eventRowLineHeight(eventRowStartFont()) + eventRowTimeSpacing +
           eventRowLineHeight(eventRowEndFont());
}

// The width of the facts group that is never compressed: guests and the answer tags.
qreal eventRowGroupWidth(const EventRow::Look &look)
{
    qreal width = 0;
    int items = 0;
    // The icon is given a square as wide as the line is high, the same measure paintEvent uses
    // when it draws it.
    if (look.guests) {
        const QFont font = eventRowGuestsFont();
        width += eventRowLineHeight(font) + eventRowIconGap +
                 QFontMetricsF(font).horizontalAdvance(QString::number(*look.guests));
        ++items;
    }
    for (const QString &tag : look.tags) {
        width += QFontMetricsF(eventRowTagFont()).horizontalAdvance(tag);
        ++items;
    }
    // The note counts towards the group too, so the place gives up room for it first; paintEvent
    // still elides the note if too little is left at the end.
    if (!look.unshown.isEmpty()) {
        width += QFontMetricsF(eventRowGuestsFont()).horizontalAdvance(look.unshown);
        ++items;
    }
    // Gaps fall between items only: guests and two tags have two, 20 in all. The floor of 0 keeps
    // an empty group from coming out at -10.
    return width + std::max(0, items - 1) * eventRowFactsSpacing;
}

// A time text in the 64-point column: shrunk to 0.8 of its size at most, then cut.
void eventRowDrawTime(QPainter &painter, const QString &text, const QFont &font, const QRectF &line)
{
    QFont fitted = font;
    // Measured once at full size and again after shrinking, because 0.8 may not be enough: a text
    // 100 wide would need 0.64 to fit 64, so it is elided as well.
    const qreal natural = FixedDigits::width(text, font);
    if (natural > line.width()) fitted = TextLines::shrunk(text, font, line.width(), eventRowShrink);
    QString shown = text;
    if (FixedDigits::width(shown, fitted) > line.width())
        shown = TextLines::elided(text, fitted, line.width());
    FixedDigits::draw(painter, shown, line, fitted, Qt::AlignRight | Qt::AlignVCenter);
}
} // namespace

// The refresh at the end fills m_look and the accessible name before the first paint. It wraps the
// title for whatever width the widget starts with; resizeEvent wraps it again once a layout sets
// another. Having the row as receiver ends the minute connection when the row is destroyed.
EventRow::EventRow(const Occurrence &occurrence, bool dimPast, qint64 unshown, QWidget *parent)
    : QWidget(parent), m_occurrence(occurrence), m_dimPast(dimPast), m_unshown(unshown)
{
    setObjectName(QStringLiteral("EventRow"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    AccessibleRole::set(this, QAccessible::Button);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&MinuteTick::shared(), &MinuteTick::minute, this, &EventRow::refresh);
    refresh();
}

// Names one answer state at most, the first that applies: an event both canceled and declined is
// read as canceled, while lookAt gives it a tag for each.
QString EventRow::label(const Occurrence &o, bool running, qint64 unshown)
{
    QStringList parts;
    if (running) parts << QStringLiteral("Happening now");
    parts << o.title << Format::span(o.start, o.end);
    if (o.canceled)
        parts << QStringLiteral("canceled");
    else if (o.declined)
        parts << QStringLiteral("declined");
    else if (o.tentative)
        parts << QStringLiteral("you answered maybe");
    else if (o.pending)
        parts << QStringLiteral("awaiting your answer");
    if (o.location) parts << *o.location;
    // Only 1 takes the singular, so 0 reads "0 guests"; an event without attendees says nothing of
    // guests.
    if (o.hasAttendees)
        parts << QString::number(o.guests) +
                     (o.guests == 1 ? QStringLiteral(" guest") : QStringLiteral(" guests"));
    if (unshown > 0) parts << UnshownStarts::spoken(unshown);
    parts << o.calendarTitle;
    return parts.join(QStringLiteral(", "));
}

// Time and width come in as arguments, which lets heightForWidth ask about a width the row does
// not have.
EventRow::Look EventRow::lookAt(const Occurrence &o, bool dimPast, const QDateTime &now, int width,
                                qint64 unshown)
{
    Look look;
    look.running = o.isRunning(now);
    // The end itself already counts: an event ending at 10:00 is past when now is 10:00. Without
    // dimPast the flag stays false, whatever the time.
    look.past = dimPast && dateT(o.end) <= dateT(now);
    look.start = Format::clock(o.start);
    look.end = Format::clock(o.end);
    // Filled only while running. The height, refresh and the painted line test this text for being
    // empty, not the running flag.
    if (look.running) look.runningLine = (QStringLiteral("NOW, UNTIL ") + Format::clock(o.end)).toUpper();
    // Wrapped with the font and width that paintEvent draws with; a difference between them would
    // let lines run out of their space.
    look.titleLines =
        TextLines::wrap(o.title, eventRowTitleFont(o.declined || o.canceled), eventRowDetailsWidth(width));
    look.place = o.location;
    if (o.hasAttendees) look.guests = o.guests;
    const bool optional = OptionalEvents::isOptional(o);
    // A maybe answer hides "Optional"; the other tags can stand together. paintEvent picks colours
    // by comparing these very words, so a new wording has to be changed there too.
    if (o.tentative) look.tags << QStringLiteral("Maybe");
    if (optional && !o.tentative) look.tags << QStringLiteral("Optional");
    if (o.declined) look.tags << QStringLiteral("Declined");
    if (o.canceled) look.tags << QStringLiteral("Canceled");
    if (unshown > 0) look.unshown = UnshownStarts::note(unshown);
    look.barOpacity = (o.tentative || optional) ? faint : 1.0;
    look.label = label(o, look.running, unshown);
    return look;
}

// Builds a fresh Look because a layout may ask about a width other than the current one, where the
// title wraps into another number of lines. The time column sets the floor: with details 30 high
// and times 36 high, the row is 36 + 16 = 52.
int EventRow::heightForWidth(int width) const
{
    const Look look = lookAt(m_occurrence, m_dimPast, Clock::now(), width, m_unshown);
    const qreal content = std::max(eventRowDetailsHeight(look), eventRowTimeHeight());
    return int(std::ceil(content)) + 2 * innerPadY;
}

// The floor of 320 keeps a row that is still narrow before layout from wrapping its title into
// many short lines and asking for too much height.
QSize EventRow::sizeHint() const
{
    const int width = std::max(320, this->width());
    return {width, heightForWidth(width)};
}

void EventRow::refresh()
{
    const Look look = lookAt(m_occurrence, m_dimPast, Clock::now(), width(), m_unshown);
    // Has to be compared before m_look is overwritten. The running line adds a line and a gap to
    // the height, so the layout must ask again when it comes or goes; other minutes need only a
    // repaint.
    const bool heightMoved = look.runningLine.isEmpty() != m_look.runningLine.isEmpty();
    m_look = look;
    setAccessibleName(m_look.label);
    if (heightMoved) updateGeometry();
    update();
}

void EventRow::resizeEvent(QResizeEvent *)
{
    // The title's line breaks depend on the width, so they are worked out again before the row is
    // painted at its new size.
    m_look = lookAt(m_occurrence, m_dimPast, Clock::now(), width(), m_unshown);
}

void EventRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const Look &look = m_look;

    if (look.running) {
        // Moved in by half of the 1-wide pen, so the edge stays inside the row and falls on whole
        // pixels.
        const QRectF card =
            QRectF(outerPad, 0, width() - 2 * outerPad, height()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::now().withAlpha(0.5).resolve(pal), 1));
        painter.setBrush(Theme::card().resolve(pal));
        painter.drawRoundedRect(card, cardRadius, cardRadius);
    }
    if (hasFocus()) {
        // The keyboard's ring round the row's card, inside the padding the text keeps clear of.
        const QRectF ring = QRectF(outerPad, 0, width() - 2 * outerPad, height()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(Theme::accent().resolve(pal), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, cardRadius, cardRadius);
    }

    const qreal top = innerPadY;
    const qreal left = outerPad + innerPadX;
    // The time column, right-aligned in its 64 points.
    const qreal startH = eventRowLineHeight(eventRowStartFont());
    // Being past greys the start alone in this column; the end is muted at all times.
    painter.setPen((look.past ? Theme::muted() : Theme::ink()).resolve(pal));
    eventRowDrawTime(painter, look.start, eventRowStartFont(), QRectF(left, top, timeWidth, startH));
    painter.setPen(Theme::muted().resolve(pal));
    eventRowDrawTime(
        painter, look.end, eventRowEndFont(),
        QRectF(left, top + startH + eventRowTimeSpacing, timeWidth, eventRowLineHeight(eventRowEndFont())));

    // The colour bar over the row's height inside its padding.
    QColor bar = Platform::rgb(m_occurrence.colorHex);
    bar.setAlphaF(look.barOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    // 8 + 12 + 64 + 12 = 96, so the bar covers 96 to 100 and the details begin one spacing later,
    // at 112.
    const qreal barX = left + timeWidth + spacing;
    painter.drawRoundedRect(QRectF(barX, top, barWidth, height() - 2 * innerPadY), 2, 2);

    // The details.
    const qreal x = eventRowDetailsX();
    const qreal detailsWidth = eventRowDetailsWidth(width());
    qreal y = top;
    if (!look.runningLine.isEmpty()) {
        const QFont font = eventRowRunningFont();
        painter.setFont(font);
        painter.setPen(Theme::now().resolve(pal));
        painter.drawText(QRectF(x, y, detailsWidth, eventRowLineHeight(font)),
                         Qt::AlignLeft | Qt::AlignVCenter, look.runningLine);
        y += eventRowLineHeight(font) + eventRowDetailSpacing;
    }
    const bool struck = m_occurrence.declined || m_occurrence.canceled;
    const QFont titleFont = eventRowTitleFont(struck);
    painter.setFont(titleFont);
    painter.setPen(((look.past || struck) ? Theme::muted() : Theme::ink()).resolve(pal));
    const qreal titleLine = eventRowLineHeight(titleFont);
    for (const QString &line : look.titleLines) {
        painter.drawText(QRectF(x, y, detailsWidth, titleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleLine;
    }
    // Leaves the one line eventRowDetailsHeight counts for an empty title, so the facts land where
    // the height expects them.
    if (look.titleLines.isEmpty()) y += titleLine;
    if (!eventRowHasFacts(look)) return;
    y += eventRowDetailSpacing;
    const qreal factsH =
        std::max({eventRowLineHeight(eventRowPlaceFont()), eventRowLineHeight(eventRowGuestsFont()),
                  eventRowLineHeight(eventRowTagFont())});
    const qreal groupWidth = eventRowGroupWidth(look);
    qreal fx = x;
    if (look.place) {
        const QFont font = eventRowPlaceFont();
        const qreal icon = eventRowLineHeight(font);
        // The place gets what the group leaves. With 176 for the details and a group of 60, room
        // is 176 - 60 - 10 = 106; an icon of 15 and its gap of 4 then leave 87 for the text.
        // Without a group no gap is held back.
        const qreal room = detailsWidth - (groupWidth > 0 ? groupWidth + eventRowFactsSpacing : 0);
        const qreal textRoom = std::max<qreal>(0, room - icon - eventRowIconGap);
        const QString text = TextLines::elided(*look.place, font, textRoom);
        const QColor ink = Theme::ink2().resolve(pal);
        SymbolImage::draw(painter, QStringLiteral("mappin"), QRectF(fx, y, icon, factsH), icon * 0.85, ink);
        painter.setFont(font);
        painter.setPen(ink);
        const qreal textWidth = std::min(textRoom, QFontMetricsF(font).horizontalAdvance(text));
        // The extra 1 is slack, so a rounding difference between measuring and drawing does not
        // clip the last letter. It is not added to fx, so the next item keeps its distance.
        painter.drawText(QRectF(fx + icon + eventRowIconGap, y, textWidth + 1, factsH),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        fx += icon + eventRowIconGap + textWidth + eventRowFactsSpacing;
    }
    if (look.guests) {
        const QFont font = eventRowGuestsFont();
        const qreal icon = eventRowLineHeight(font);
        const QColor muted = Theme::muted().resolve(pal);
        SymbolImage::draw(painter, QStringLiteral("person.2"), QRectF(fx, y, icon, factsH), icon * 0.9,
                          muted);
        painter.setFont(font);
        painter.setPen(muted);
        const QString count = QString::number(*look.guests);
        const qreal w = QFontMetricsF(font).horizontalAdvance(count);
        painter.drawText(QRectF(fx + icon + eventRowIconGap, y, w + 1, factsH),
                         Qt::AlignLeft | Qt::AlignVCenter, count);
        fx += icon + eventRowIconGap + w + eventRowFactsSpacing;
    }
    painter.setFont(eventRowTagFont());
    // A tag that matches neither word, such as "Declined" or "Canceled", stays muted.
    for (const QString &tag : look.tags) {
        DynamicColor role = Theme::muted();
        if (tag == QLatin1String("Maybe")) role = Theme::accent();
        if (tag == QLatin1String("Optional")) role = Theme::ink2();
        painter.setPen(role.resolve(pal));
        const qreal w = QFontMetricsF(eventRowTagFont()).horizontalAdvance(tag);
        painter.drawText(QRectF(fx, y, w + 1, factsH), Qt::AlignLeft | Qt::AlignVCenter, tag);
        fx += w + eventRowFactsSpacing;
    }
    if (!look.unshown.isEmpty()) {
        const QFont font = eventRowGuestsFont();
        painter.setFont(font);
        painter.setPen(Theme::muted().resolve(pal));
        // The note is drawn last and takes what remains up to the right end of the details; the
        // floor of 0 covers items before it that already ran past that end.
        const QString text = TextLines::elided(look.unshown, font, std::max<qreal>(0, x + detailsWidth - fx));
        painter.drawText(QRectF(fx, y, QFontMetricsF(font).horizontalAdvance(text) + 1, factsH),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

// Remembers whether the left button began the press; any other button clears the flag, so its
// release does nothing.
void EventRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A tap needs the release inside the row too, so dragging off it cancels. The flag is cleared
// before the signal goes out, and the row's members are not touched after it.
void EventRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool hit = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (hit) emit tapped();
}

// Lets the keyboard do what a tap does; other keys go on to QWidget, so that parents can still
// handle them.
void EventRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tessel::calendar
