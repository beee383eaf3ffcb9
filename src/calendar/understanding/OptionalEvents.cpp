#include "calendar/understanding/OptionalEvents.h"

#include "platform/Platform.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar::OptionalEvents {

namespace {
// Spaces and tabs only: a line break is part of the title.
QString optionalTrimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}
} // namespace

const QRegularExpression &leadRE()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*\(?optional\b\)?\s*[:\-]?\s*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &tagRE()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\(([^()]*)\)\s*$)"));
    return pattern;
}

const QRegularExpression &wordRE()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\bOPTIONAL\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isOptionalCalendar(const QString &title)
{
    return optionalTrimBlanks(title).compare(QLatin1String("Optional"), Qt::CaseInsensitive) == 0;
}

bool tagged(const QString &title)
{
    if (leadRE().match(title).hasMatch()) return true;
    const QRegularExpressionMatch tag = tagRE().match(title);
    if (!tag.hasMatch()) return false;
    return wordRE().match(tag.captured(1)).hasMatch();
}

bool isOptional(const Occurrence &occurrence)
{
    if (occurrence.declined || occurrence.canceled) return false;
    return isOptionalCalendar(occurrence.calendarTitle) || tagged(occurrence.title);
}

QString committedTitle(const QString &title)
{
    QString s = title;
    if (const QRegularExpressionMatch lead = leadRE().match(s); lead.hasMatch())
        s.remove(lead.capturedStart(), lead.capturedLength());
    const QRegularExpressionMatch tag = tagRE().match(s);
    if (!tag.hasMatch()) return optionalTrimBlanks(s);
    QStringList kept;
    for (const QString &piece : tag.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = optionalTrimBlanks(piece);
        if (trimmed.isEmpty() || trimmed.compare(QLatin1String("OPTIONAL"), Qt::CaseInsensitive) == 0)
            continue;
        kept.append(trimmed);
    }
    const QString head = optionalTrimBlanks(s.left(tag.capturedStart()));
    if (kept.isEmpty()) return head;
    return head + QStringLiteral(" (") + kept.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QList<qreal> dashPattern(double width)
{
    return {0.1 / width, 2.4};
}

void optionalLook(QPainter &painter, const QRectF &rect, bool on, quint32 hex, double radius, double width)
{
    if (!on) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Platform::rgb(hex), width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern(dashPattern(width));
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = width / 2;
    const double inner = std::max(0.0, radius - inset);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), inner, inner);
    painter.restore();
}

} // namespace tessel::calendar::OptionalEvents
