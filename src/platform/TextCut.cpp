/*
 * Cuts and counts text by grapheme clusters, so a letter and its combining accent count as one and
 * are never split; a separate helper trims spaces at both ends.
 */
#include "platform/TextCut.h"

#include <QTextBoundaryFinder>

namespace tessel::TextCut {

QString prefix(const QString &text, qsizetype characters)
{
    if (characters <= 0) return {};
    // A character is at least one UTF-16 unit, so a text no longer than the limit in units is whole.
    if (text.size() <= characters) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype position = 0;
    while (count < characters) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before the limit: more UTF-16 units than the limit, but fewer clusters.
        if (next < 0) return text;
        position = next;
        ++count;
    }
    return text.left(position);
}

qsizetype length(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString trimSpaces(const QString &text)
{
    const auto isSpace = [](QChar c) {
        // Line breaks are not in this category, so they stay and stop the trimming.
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype a = 0, b = text.size();
    while (a < b && isSpace(text[a]))
        ++a;
    while (b > a && isSpace(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

} // namespace tessel::TextCut
