#include "platform/LinkFinder.h"

#include <QRegularExpression>

namespace tessel {

namespace {

// Alternatives in order of preference where two could start at the same place. The look-behinds keep
// a link from starting inside a word, an address or a path.
const QRegularExpression &linkFinderPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?<![\p{L}\p{N}+.\-])(?<scheme>[A-Za-z][A-Za-z0-9+.\-]*://[^\s<>"]+))"
            R"(|(?<![\p{L}\p{N}])(?<mailto>[Mm][Aa][Ii][Ll][Tt][Oo]:[^\s<>"]+))"
            R"(|(?<![\p{L}\p{N}.\-/@])(?<www>[Ww][Ww][Ww]\.[^\s<>"]+))"
            R"(|(?<![\p{L}\p{N}._%+\-])(?<email>[\p{L}\p{N}._%+\-]+@[\p{L}\p{N}\-]+)"
            R"((?:\.[\p{L}\p{N}\-]+)*\.\p{L}{2,}))"
            R"(|(?<![\p{L}\p{N}.\-/@:])(?<domain>(?:[\p{L}\p{N}](?:[\p{L}\p{N}\-]*[\p{L}\p{N}])?\.)+)"
            R"(\p{L}{2,}/[^\s<>"]*))"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool linkFinderClosesUnbalanced(const QString &text, QChar close)
{
    const QChar open = close == QLatin1Char(')')   ? QLatin1Char('(')
                       : close == QLatin1Char(']') ? QLatin1Char('[')
                                                   : QLatin1Char('{');
    return text.count(close) > text.count(open);
}

// Drops what ends a sentence rather than the link: trailing punctuation and a closing bracket whose
// opening one is not part of the link.
QString linkFinderTrimmed(QString text)
{
    static const QString trailing = QStringLiteral(".,;:!?'\"");
    static const QString closing = QStringLiteral(")]}");
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (trailing.contains(last) || (closing.contains(last) && linkFinderClosesUnbalanced(text, last)))
            text.chop(1);
        else
            break;
    }
    return text;
}

} // namespace

QList<LinkFinder::Match> LinkFinder::find(const QString &text)
{
    QList<Match> out;
    QRegularExpressionMatchIterator it = linkFinderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString written = linkFinderTrimmed(m.captured(0));
        QString address = written;
        if (!m.captured(u"scheme").isEmpty()) {
            if (written.indexOf(QStringLiteral("://")) + 3 >= written.size()) continue; // nothing after "://"
        } else if (!m.captured(u"www").isEmpty() || !m.captured(u"domain").isEmpty()) {
            if (!m.captured(u"www").isEmpty() && written.size() <= 4) continue;
            address = QStringLiteral("http://") + written;
        } else if (!m.captured(u"email").isEmpty()) {
            address = QStringLiteral("mailto:") + written;
        } else if (written.size() <= 7) {
            continue; // "mailto:" alone
        }
        const QUrl url(address, QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().isEmpty()) continue;
        out.append(Match{m.capturedStart(0), written.size(), url});
    }
    return out;
}

QList<QUrl> LinkFinder::urls(const QString &text)
{
    QList<QUrl> out;
    for (const Match &m : find(text))
        out.append(m.url);
    return out;
}

} // namespace tessel
