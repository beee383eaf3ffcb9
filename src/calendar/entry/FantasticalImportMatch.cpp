#include "calendar/entry/FantasticalImportMatch.h"

namespace tessel::calendar::FantasticalImportMatch {

namespace {
QString importMatchKey(const QString &name)
{
    QString key = name.toLower();
    key.replace(QChar(0x2019), QLatin1Char('\''));
    return key.trimmed();
}
} // namespace

bool same(const QString &a, const QString &b)
{
    return importMatchKey(a) == importMatchKey(b);
}

} // namespace tessel::calendar::FantasticalImportMatch
