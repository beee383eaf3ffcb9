#include "calendar/understanding/Duplicates.h"

#include <QTextBoundaryFinder>

namespace tessel::calendar::Duplicates {

QString squash(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype to = finder.position();
        const QString cluster = lower.mid(from, to - from);
        from = to;
        const char32_t base = cluster.toUcs4().value(0);
        if (QChar::isLetter(base) || QChar::isNumber(base)) out += cluster;
    }
    return out;
}

} // namespace tessel::calendar::Duplicates
