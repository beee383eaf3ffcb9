#include "platform/StreetAddress.h"

#include <QRegularExpression>

#include <algorithm>

namespace tessel::StreetAddress {

namespace {

// The states, the District and the territories, by their postal codes.
constexpr const char *streetStates =
    "AL|AK|AZ|AR|CA|CO|CT|DE|DC|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|"
    "MO|MT|NE|NV|NH|NJ|NM|NY|NC|ND|OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|"
    "WI|WY|PR|GU|VI|AS|MP";

constexpr const char *streetSuffixes =
    "street|st|avenue|ave|av|road|rd|boulevard|blvd|drive|dr|lane|ln|way|court|ct|place|pl|terrace|ter|"
    "parkway|pkwy|highway|hwy|circle|cir|square|sq|plaza|plz|trail|trl|alley|aly|row|crescent|cres|"
    "expressway|expy|freeway|fwy|pike|turnpike|tpke|walk|loop";

constexpr const char *streetWords =
    "street|avenue|road|boulevard|drive|lane|way|court|place|terrace|parkway|highway|circle|square|plaza|"
    "trail|alley|row|crescent|expressway|freeway|pike|turnpike|walk|loop|broadway";

// A word of a name: capitalised, or a number such as "5th".
constexpr const char *streetWord = R"([A-Z0-9][\p{L}\p{N}'\x{2019}.&-]*)";

// Line breaks of any kind (blank lines too), with the white space around them.
constexpr const char *streetBreak = R"((?:[ \t]*(?:\r\n|[\n\x{0B}\x{0C}\r\x{85}\x{2028}\x{2029}]))+[ \t]*)";

QString streetCityPart()
{
    // ", City, ST 12345" on the street's line, or "City, ST 12345" on the next.
    return QStringLiteral(
               R"((?<city>%1(?:[ \t]+%1){0,3}),[ \t]*(?<state>%2)\b(?:[ \t]+(?<zip>\d{5}(?:-\d{4})?)\b)?)")
        .arg(QLatin1String(streetWord), QLatin1String(streetStates));
}

const QRegularExpression &streetPattern()
{
    static const QRegularExpression pattern = [] {
        const QString number = QStringLiteral(R"((?<![\p{L}\p{N}.,:/-])\d{1,6}[A-Za-z]?(?:-\d{1,4})?)");
        const QString direction = QStringLiteral(R"((?:(?:[NSEW]\.?|North|South|East|West)[ \t]+)?)");
        const QString name = QStringLiteral(R"((?:%1[ \t]+){1,4}?)").arg(QLatin1String(streetWord));
        const QString suffix = QStringLiteral(R"((?i:%1)\b\.?)").arg(QLatin1String(streetSuffixes));
        const QString after = QStringLiteral(R"((?:[ \t]+(?:NE|NW|SE|SW|N|S|E|W)\b\.?)?)");
        const QString unit = QStringLiteral(
            R"((?:,?[ \t]*(?:(?i:suite|ste|apt|apartment|unit|floor|fl|room|rm)\.?[ \t]*#?|#)[ \t]*[A-Za-z0-9][A-Za-z0-9-]*)?)");
        const QString street = QStringLiteral("%1[ \\t]+(?:%2%3%4|Broadway\\b)%5%6")
                                   .arg(number, direction, name, suffix, after, unit);
        const QString locality = QStringLiteral("(?:(?:[ \\t]*,[ \\t]*(?:%1)?|%1)%2)?")
                                     .arg(QLatin1String(streetBreak), streetCityPart());
        return QRegularExpression(street + locality, QRegularExpression::UseUnicodePropertiesOption);
    }();
    return pattern;
}

const QRegularExpression &cityPattern()
{
    // A city line with a ZIP code but no street.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?<![\p{L}\p{N}])(?<city>%1(?:[ \t]+%1){0,3}),[ \t]*(?<state>%2)[ \t]+(?<zip>\d{5}(?:-\d{4})?)\b)")
            .arg(QLatin1String(streetWord), QLatin1String(streetStates)),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

QList<Match> find(const QString &text)
{
    QList<Match> found;
    for (auto it = streetPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A trailing comma that led to no city stays outside.
        QString matched = m.captured(0);
        while (matched.endsWith(QLatin1Char(',')) || matched.endsWith(QLatin1Char(' ')) ||
               matched.endsWith(QLatin1Char('\t')))
            matched.chop(1);
        // A full word ("Street") takes no abbreviation dot: a dot after it ends the sentence.
        if (matched.endsWith(QLatin1Char('.'))) {
            static const QRegularExpression fullWord(
                QStringLiteral(R"(\b(?i:%1)\.$)").arg(QLatin1String(streetWords)));
            if (fullWord.match(matched).hasMatch()) matched.chop(1);
        }
        found.append(Match{matched, true, m.capturedStart(0)});
    }
    QList<Match> cities;
    for (auto it = cityPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart(0);
        const qsizetype end = m.capturedEnd(0);
        const bool inside = std::any_of(found.cbegin(), found.cend(), [&](const Match &street) {
            return start < street.start + street.text.size() && street.start < end;
        });
        if (!inside) cities.append(Match{m.captured(0), false, start});
    }
    found.append(cities);
    std::sort(found.begin(), found.end(), [](const Match &a, const Match &b) { return a.start < b.start; });
    return found;
}

} // namespace tessel::StreetAddress
