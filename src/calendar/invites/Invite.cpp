#include "calendar/invites/Invite.h"

#include <cmath>

namespace tessel::calendar {

QString Invite::key() const
{
    return calendarId + QLatin1Char('|') + id;
}

QString Invite::share() const
{
    return share(title, start);
}

QString Invite::share(const QString &title, const QDateTime &start)
{
    // QChar::isSpace is the Unicode white-space property for the UTF-16 units that carry it (all of
    // them lie in the basic plane).
    const QString lowered = title.toLower();
    QStringList words;
    QString word;
    for (const QChar c : lowered) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    QString folded = words.join(QLatin1Char(' '));
    if (folded.size() > shareTitleUnits) {
        folded.truncate(shareTitleUnits);
        if (folded.back().isHighSurrogate()) folded.back() = QChar(QChar::ReplacementCharacter);
    }
    const double ms = double(start.toMSecsSinceEpoch());
    const auto minute = qint64(std::floor(ms / 60000.0));
    return QStringLiteral("t:") + folded + QLatin1Char('|') + QString::number(minute);
}

} // namespace tessel::calendar
