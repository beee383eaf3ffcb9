/*
 * Decides which meeting the menu bar counts down to, when that answer next changes, and how the
 * countdown is worded and drawn. `due` and `nextChange` describe the same time window and must be
 * changed together, or the clock would wake at the wrong moment. Most texts and images come in two
 * forms: one reads the stored style and tint and works out the minutes, the other takes them ready
 * made, so a `ClockFace` can be drawn without reading the settings again. Drawing then splits by
 * style into a capsule with the minutes or a pill of two rows.
 */
#include "menubar/clock/MeetingPill.h"

#include "menubar/clock/BarFont.h"
#include "menubar/clock/ClockFace.h"
#include "menubar/clock/StackedClock.h"
#include "menubar/kit/MeetingCountdown.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr int pillHeight = 22;
constexpr int pillFirstTitleChars = 20;
constexpr int pillTwoLayersTitleChars = 24;
constexpr int pillWarmAmberAbove = 10; // more minutes than this stay gold
constexpr int pillWarmRedBelow = 3;    // fewer minutes than this turn red
// Points between the ink of the two rows, not between their line boxes.
constexpr double pillLineGap = 2.5;

// Grapheme clusters: what a person counts as characters.
QList<int> pillGraphemeEnds(const QString &text)
{
    // Holds the string position just after each cluster, so the list's size is the character count
    // and an entry can serve as a cut point that never splits an emoji or an accented letter.
    QList<int> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ends.append(int(finder.position()));
    return ends;
}
} // namespace

QList<MeetingPill::Style> MeetingPill::allStyles()
{
    // `style` searches this list, so a style left out of it would not be recognised when stored.
    return {Style::twoLayers, Style::minutesFirst, Style::minutesOnly};
}

QList<MeetingPill::Tint> MeetingPill::allTints()
{
    return {Tint::gold, Tint::warm, Tint::graphite, Tint::clear};
}

QString MeetingPill::text(Style style)
{
    switch (style) {
    case Style::minutesFirst:
        return QStringLiteral("minutesFirst");
    case Style::minutesOnly:
        return QStringLiteral("minutesOnly");
    case Style::twoLayers:
        break;
    }
    // Serves `twoLayers` and any value outside the enum, the same fallback `style` uses for a
    // stored text it does not know.
    return QStringLiteral("twoLayers");
}

QString MeetingPill::text(Tint tint)
{
    switch (tint) {
    case Tint::warm:
        return QStringLiteral("warm");
    case Tint::graphite:
        return QStringLiteral("graphite");
    case Tint::clear:
        return QStringLiteral("clear");
    case Tint::gold:
        break;
    }
    return QStringLiteral("gold");
}

MeetingPill::Style MeetingPill::style()
{
    const QString stored = Defaults::standard().stringOr(QString::fromLatin1(styleKey), QString());
    for (Style s : allStyles()) {
        if (text(s) == stored) return s;
    }
    return Style::twoLayers;
}

MeetingPill::Tint MeetingPill::tint()
{
    const QString stored = Defaults::standard().stringOr(QString::fromLatin1(tintKey), QString());
    for (Tint t : allTints()) {
        if (text(t) == stored) return t;
    }
    return Tint::gold;
}

std::optional<DayEvent> MeetingPill::due(const QList<DayEvent> &events, const QDateTime &now)
{
    // Both window edges are inclusive, from `lead` seconds before the start to `tail` seconds
    // after it, but a meeting is dropped at the very millisecond it ends. The first match in list
    // order wins, so with overlapping meetings the order of `events` decides.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const DayEvent &event : events) {
        if (event.allDay) continue;
        const qint64 start = event.start.toMSecsSinceEpoch();
        if (start - nowMs <= qint64(lead) * 1000 && nowMs - start <= qint64(tail) * 1000 &&
            event.end.toMSecsSinceEpoch() > nowMs)
            return event;
    }
    return std::nullopt;
}

std::optional<QDateTime> MeetingPill::nextChange(const QList<DayEvent> &events, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    std::optional<qint64> next;
    const auto consider = [&](qint64 at) {
        // Keeps the earliest moment strictly after now; accepting now itself would let a timer set
        // from the result fire again at once.
        if (at > nowMs && (!next || at < *next)) next = at;
    };
    for (const DayEvent &event : events) {
        if (event.allDay) continue;
        const qint64 start = event.start.toMSecsSinceEpoch();
        const qint64 opens = start - qint64(lead) * 1000;
        // `due` still accepts a meeting exactly `tail` seconds after its start, so the first
        // moment without it is one millisecond later. With a tail of 300 seconds, for example, a
        // 10:00 start closes at 10:05:00.001. The end needs no extra millisecond because `due`
        // already excludes it.
        const qint64 closes = std::min(start + qint64(tail) * 1000 + 1, event.end.toMSecsSinceEpoch());
        consider(opens);
        consider(closes);
        // The minute count matters just while the window is open and the meeting has not begun;
        // before the window nothing is shown, and from the start on the pill says it is now.
        if (nowMs < opens || nowMs >= closes || nowMs >= start) continue;
        consider(MeetingCountdown::nextStep(event.start, now).toMSecsSinceEpoch());
    }
    // No timed event has an opening, closing or minute step still to come.
    if (!next) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*next, now.timeZone());
}

int MeetingPill::minutes(const DayEvent &event, const QDateTime &now)
{
    return int(MeetingCountdown::minutesUntil(event.start, now));
}

QString MeetingPill::titleOf(const DayEvent &event)
{
    return event.title.isEmpty() ? QStringLiteral("Meeting") : event.title;
}

QString MeetingPill::label(const DayEvent &event, const QDateTime &now)
{
    return label(event, minutes(event, now), style(), tint());
}

QString MeetingPill::label(const DayEvent &event, int mins, Style style, Tint tint)
{
    // Gives, for example, "Standup, in 5 min|gold" with the style's text between the two parts.
    // Style and tint are included so that a changed setting alters the label even when the meeting
    // and the minutes stay the same.
    QString text = titleOf(event);
    text += mins < 1 ? QStringLiteral(", now") : QStringLiteral(", in %1 min").arg(mins);
    // The qualified name is needed because the local `text` hides the function.
    return text + QLatin1Char('|') + MeetingPill::text(style) + QLatin1Char('|') + MeetingPill::text(tint);
}

QString MeetingPill::spoken(const DayEvent &event, const QDateTime &now)
{
    return spoken(event, minutes(event, now));
}

QString MeetingPill::spoken(const DayEvent &event, int mins)
{
    return titleOf(event) +
           (mins < 1 ? QStringLiteral(", now") : QStringLiteral(", in %1 minutes").arg(mins));
}

QString MeetingPill::shortened(const QString &text, int n)
{
    const QList<int> ends = pillGraphemeEnds(text);
    if (ends.size() <= n) return text;
    // The ellipsis counts towards `n`, so n - 1 clusters are kept. "Planning" with n = 5 is cut
    // after ends.at(3) = 4 and becomes "Plan" and the ellipsis. With n of 1 the guard avoids a
    // negative index and leaves the ellipsis alone.
    const int keep = n - 1 > 0 ? ends.at(n - 2) : 0;
    return text.left(keep) + QChar(0x2026);
}

MeetingPill::Colors MeetingPill::colors(Tint tint, int mins)
{
    const QColor goldFill(201, 164, 104);
    const QColor goldInk(20, 16, 5);
    switch (tint) {
    case Tint::gold:
        return {goldFill, goldInk};
    case Tint::warm:
        // 11 minutes stay gold, 10 down to 3 are amber, and 2 or fewer are red, a meeting already
        // begun included.
        if (mins > pillWarmAmberAbove) return {goldFill, goldInk};
        if (mins >= pillWarmRedBelow) return {QColor(232, 135, 58), QColor(26, 13, 2)};
        return {QColor(217, 58, 43), QColor(255, 255, 255)};
    case Tint::graphite:
        if (Appearance::shared().isDark()) return {QColor(214, 212, 220), QColor(23, 24, 27)};
        return {QColor(58, 60, 66), QColor(255, 255, 255)};
    case Tint::clear:
        // No fill means the ink lies straight on the bar, so it takes the label colour.
        return {std::nullopt, Appearance::shared().labelColor()};
    }
    return {goldFill, goldInk};
}

QImage MeetingPill::image(const DayEvent &event, const QDateTime &now, double pointSize)
{
    return image(event, minutes(event, now), style(), tint(), pointSize);
}

QImage MeetingPill::image(const ClockFace &face, double pointSize)
{
    // The face must hold a meeting: the optional is dereferenced without a check.
    return image(*face.meeting, face.minutes, face.style, face.tint, pointSize);
}

QImage MeetingPill::image(const DayEvent &event, int mins, Style chosen, Tint tint, double pointSize)
{
    // The two-row pill uses fixed font sizes, so `pointSize` affects only the other styles.
    if (chosen == Style::twoLayers) return twoLayersImage(tint, event, mins);
    return minutesImage(chosen, tint, event, mins, pointSize);
}

QImage MeetingPill::minutesImage(Style chosen, Tint tint, const DayEvent &event, int mins, double pointSize)
{
    const Colors color = colors(tint, mins);
    const bool onlyMinutes = chosen == Style::minutesOnly;
    const QString countdown = mins < 1 ? QStringLiteral("Now") : QStringLiteral("%1 min").arg(mins);
    const QFont countFont = BarFont::monospacedDigits(pointSize - 0.5, QFont::Bold);
    const QFont titleFont = BarFont::system(pointSize - 2);
    const QFontMetricsF countMetrics(countFont);
    const QFontMetricsF titleMetrics(titleFont);
    const QString title = onlyMinutes ? QString() : shortened(titleOf(event), pillFirstTitleChars);

    // The 18 is 9 points of padding at each end; the 15 is the 11-point clock icon and the 4-point
    // gap after it. A countdown 40.3 wide with the icon gives ceil(73.3) = 74, and its text starts
    // at 24.
    const double capsule = std::ceil(countMetrics.horizontalAdvance(countdown) + 18 + (onlyMinutes ? 15 : 0));
    const double capsuleHeight = std::round(pointSize + 3);
    const double titleWidth = title.isEmpty() ? 0 : std::ceil(titleMetrics.horizontalAdvance(title)) + 6;

    QImage canvas = BarFont::canvas(QSizeF(capsule + titleWidth, pillHeight));
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (color.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color.fill);
        // A radius of half the height makes the ends fully round: at 13 points the capsule is 16
        // high, starts at y = 3 and has a radius of 8.
        painter.drawRoundedRect(QRectF(0, (pillHeight - capsuleHeight) / 2, capsule, capsuleHeight),
                                capsuleHeight / 2, capsuleHeight / 2);
    }
    double countX = 9;
    if (onlyMinutes) {
        constexpr double iconSide = 11;
        const QRectF square(9, (pillHeight - iconSide) / 2, iconSide, iconSide);
        const QPointF centre = square.center();
        QPen pen(color.ink, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The inset of 0.8 keeps the outer half of the 1.5-point stroke, 0.75, inside the icon's
        // square.
        painter.drawEllipse(square.adjusted(0.8, 0.8, -0.8, -0.8));
        QPainterPath hands;
        hands.moveTo(centre.x(), centre.y() - 3);
        hands.lineTo(centre);
        hands.lineTo(centre.x() + 2.2, centre.y() + 1.4);
        painter.drawPath(hands);
        countX = 9 + iconSide + 4;
    }
    painter.setFont(countFont);
    painter.setPen(color.ink);
    painter.drawText(QPointF(countX, (pillHeight - countMetrics.height()) / 2 + countMetrics.ascent()),
                     countdown);
    if (!title.isEmpty()) {
        // The title stands beside the capsule on the bar itself, so it takes the label colour
        // rather than the ink, and scaling the alpha keeps any translucency that colour already
        // has.
        QColor titleColor = Appearance::shared().labelColor();
        titleColor.setAlphaF(0.8f * titleColor.alphaF());
        painter.setFont(titleFont);
        painter.setPen(titleColor);
        painter.drawText(
            QPointF(capsule + 6, (pillHeight - titleMetrics.height()) / 2 + titleMetrics.ascent()), title);
    }
    return canvas;
}

QImage MeetingPill::twoLayersImage(Tint tint, const DayEvent &event, int mins)
{
    const Colors color = colors(tint, mins);
    const StackedClock::InkRun first = StackedClock::inkRun(mins < 1 ? QStringLiteral("Starting now")
                                                                     : QStringLiteral("in %1 min").arg(mins),
                                                            BarFont::monospacedDigits(11, QFont::Bold));
    const StackedClock::InkRun second = StackedClock::inkRun(
        shortened(titleOf(event), pillTwoLayersTitleChars), BarFont::system(8.5, QFont::Medium));
    // Without a fill there is no edge to keep clear of, so the side margin drops from 8 to 2.
    const double side = color.fill ? 8 : 2;
    const double width = std::ceil(2 * side + qMax(first.width, second.width));

    QImage canvas = BarFont::canvas(QSizeF(width, pillHeight));
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (color.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color.fill);
        painter.drawRoundedRect(QRectF(0, 0, width, pillHeight), 6, 6);
    }
    // Baselines worked out with y growing upwards from the bottom, then turned over.
    const double blockTop = (pillHeight + first.ink.height() + pillLineGap + second.top()) / 2;
    // The centred block runs from the top of the first row's ink to the second row's baseline, so
    // descenders in the title hang below it. With a first row 8 high standing on its baseline and
    // a second top of 6, the block is 8 + 2.5 + 6 = 16.5, its top 19.25, and the baselines 11.25
    // and 2.75, drawn at y = 10.75 and 19.25.
    const double firstBaseline = blockTop - first.top();
    const double secondBaseline = blockTop - first.ink.height() - pillLineGap - second.top();
    painter.setPen(color.ink);
    painter.setFont(first.font);
    painter.drawText(QPointF(side, pillHeight - firstBaseline), first.text);
    // Set after the first row is drawn, so only the title is dimmed.
    painter.setOpacity(0.85);
    painter.setFont(second.font);
    painter.drawText(QPointF(side, pillHeight - secondBaseline), second.text);
    return canvas;
}

} // namespace tessel::menubar
