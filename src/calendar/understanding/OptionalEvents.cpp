#include "calendar/understanding/OptionalEvents.h"

#include "platform/Platform.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace tessel::calendar::OptionalEvents {

namespace {
QString optionalTrimBlanks(const QString &text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (a < b && blank(text.at(a)))
        ++a;
    while (b > a && blank(text.at(b - 1)))
        --b;
    return text.mid(a, b - a);
}

const QRegularExpression &optionalLeadRE()
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\(?optional\\b\\)?\\s*[:\\-]?\\s*"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &optionalTagRE()
{
    static const QRegularExpression re(QStringLiteral("\\(([^()]*)\\)\\s*$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &optionalWordRE()
{
    static const QRegularExpression re(QStringLiteral("\\bOPTIONAL\\b"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
} // namespace

bool isOptionalCalendar(const QString &title)
{
    return optionalTrimBlanks(title).compare(QLatin1String("Optional"), Qt::CaseInsensitive) == 0;
}

bool tagged(const QString &title)
{
    if (optionalLeadRE().match(title).hasMatch()) return true;
    const QRegularExpressionMatch tag = optionalTagRE().match(title);
    if (!tag.hasMatch()) return false;
    return optionalWordRE().match(tag.captured(1)).hasMatch();
}

bool isOptional(const Occurrence &occurrence)
{
    if (occurrence.declined || occurrence.canceled) return false;
    return isOptionalCalendar(occurrence.calendarTitle) || tagged(occurrence.title);
}

void optionalLook(QPainter &painter, const QRectF &rect, bool on, quint32 hex, double radius, double width)
{
    if (!on) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Platform::rgb(hex), width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt measures dashes in line widths.
    pen.setDashPattern({0.1 / width, 2.4});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.restore();
}

} // namespace tessel::calendar::OptionalEvents
