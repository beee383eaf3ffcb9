/*
 * Decides from titles whether an event is optional, strips that mark from a title, and strokes the
 * dotted border. Two patterns, one for a leading word and one for a trailing bracketed tag, serve
 * both tagged and committedTitle, so a change to either moves detection and stripping together.
 */
#include "calendar/understanding/OptionalEvents.h"

#include "platform/Platform.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace tessel::calendar::OptionalEvents {

namespace {
const QRegularExpression &optionalPrefix()
{
    // "Optional: …", "optional - …", "(Optional) …", "[optional] …", "Optional …"
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*[\(\[]?\s*optional\b\s*[\)\]]?\s*[:\-]?)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &optionalTag()
{
    // A bracketed tag at the end that holds the word: "(optional)", "[Optional for leads]".
    static const QRegularExpression pattern(
        QStringLiteral(R"([\(\[][^\(\)\[\]]*\boptional\b[^\(\)\[\]]*[\)\]]\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}
} // namespace

bool isOptional(const Occurrence &occurrence)
{
    // A declined or canceled occurrence is ruled out before its titles are read.
    if (occurrence.declined || occurrence.canceled) return false;
    return isOptionalCalendar(occurrence.calendarTitle) || tagged(occurrence.title);
}

bool tagged(const QString &title)
{
    return optionalPrefix().match(title).hasMatch() || optionalTag().match(title).hasMatch();
}

bool isOptionalCalendar(const QString &title)
{
    return title.trimmed().compare(QLatin1String("Optional"), Qt::CaseInsensitive) == 0;
}

QString committedTitle(const QString &title)
{
    QString result = title;
    // "Optional: Design sync" matches up to the colon, which leaves "Design sync".
    if (const QRegularExpressionMatch prefix = optionalPrefix().match(result); prefix.hasMatch())
        result = result.mid(prefix.capturedEnd()).trimmed();
    const QRegularExpressionMatch tag = optionalTag().match(result);
    if (!tag.hasMatch()) return result;
    // The match may end in spaces; trimming them makes the first and last characters the brackets
    // that are cut off here and put back below.
    const QString inside = tag.captured().trimmed();
    QStringList kept;
    // Only an entry that is exactly the word is dropped. "Sync (optional, room 4)" becomes "Sync
    // (room 4)", while "Sync (optional for leads)" keeps its tag.
    for (const QString &entry : inside.mid(1, inside.size() - 2).split(QLatin1Char(','))) {
        if (entry.trimmed().compare(QLatin1String("optional"), Qt::CaseInsensitive) != 0)
            kept.append(entry.trimmed());
    }
    const QString before = result.left(tag.capturedStart());
    if (kept.isEmpty()) return before.trimmed();
    return before + inside.front() + kept.join(QStringLiteral(", ")) + inside.back();
}

void optionalLook(QPainter &painter, const QRectF &rect, bool on, quint32 hex, double radius, double width)
{
    if (!on) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Platform::rgb(hex), width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    // At a width of 1.6 the dash is 0.1 long and the gap 3.84. The round caps turn each tiny dash
    // into a dot about as wide as the line.
    pen.setMiterLimit(10);
    // Qt measures dashes in line widths.
    pen.setDashPattern({0.1 / width, 2.4});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half the line width moves the path in, so the stroke's outer edge meets `rect` and keeps the
    // given radius.
    const double inset = width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.restore();
}

} // namespace tessel::calendar::OptionalEvents
