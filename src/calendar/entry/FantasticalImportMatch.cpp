/*
 * Compares calendar names by a normalised key, so that "Team’s Plan " and "team's plan" count as
 * the same.
 */
#include "calendar/entry/FantasticalImportMatch.h"

namespace tessel::calendar::FantasticalImportMatch {

QString key(const QString &name)
{
    QString text = name.toLower();
    text.replace(QChar(0x2019), QLatin1Char('\''));
    return text.trimmed();
}

bool same(const QString &a, const QString &b)
{
    return key(a) == key(b);
}

} // namespace tessel::calendar::FantasticalImportMatch
