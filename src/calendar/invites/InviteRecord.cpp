/*
 * Keeps the answer record, the answer log and the two counters in the standard defaults, with no
 * copy in memory. The functions that add something read the stored value, change it and write it
 * back whole, so nothing else may write between the two steps. What a read leaves out is therefore
 * gone for good after the next write.
 */
#include "calendar/invites/InviteRecord.h"

#include "calendar/alerts/HandledSync.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QVariantMap>

namespace tessel::calendar::InviteRecord {

namespace {
QString inviteRecordKey(bool qa)
{
    return QString::fromLatin1(qa ? answeredQAKey : answeredKey);
}

double inviteRecordNow()
{
    return double(Clock::nowMs()) / 1000.0;
}
} // namespace

// Checks the shape of everything first and filters by age second, so one misshapen entry empties
// the whole result, whatever its age.
QHash<QString, QStringList> read(bool qa)
{
    QHash<QString, QStringList> kept;
    const auto stored = Defaults::standard().dictionaryValue(inviteRecordKey(qa));
    if (!stored) return kept;
    QHash<QString, QStringList> all;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantList) return {};
        QStringList items;
        for (const QVariant &item : it.value().toList()) {
            if (item.typeId() != QMetaType::QString) return {};
            items.append(item.toString());
        }
        all.insert(it.key(), items);
    }
    const double oldest = inviteRecordNow() - keepSeconds;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // Callers may take the first two items of a returned entry without checking; the third,
        // the share key, can be missing.
        if (it.value().size() < 2) continue;
        bool ok = false;
        double moment = it.value().at(1).toDouble(&ok);
        if (!ok) moment = 0;
        // With the time at 2000000 the limit is 790400: a moment of 790400 is dropped and 790401
        // stays. A moment of 0 falls out the same way.
        if (moment > oldest) kept.insert(it.key(), it.value());
    }
    return kept;
}

void remember(bool qa, const QString &storeKey, const QString &raw, const QString &share)
{
    QHash<QString, QStringList> record = read(qa);
    // A second answer under the same store key replaces the first, and its 14 days start anew.
    record.insert(storeKey, {raw, HandledSync::expiryText(inviteRecordNow()), share});
    QVariantMap stored;
    // The string list becomes a variant list because read() accepts no other type.
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        stored.insert(it.key(), QVariant(it.value()).toList());
    Defaults::standard().setValue(inviteRecordKey(qa), stored);
}

void log(const QString &text)
{
    QStringList all = lines();
    all.append(Clock::now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("Z ") +
               text);
    // A full log of 50 grows to 51 and loses its oldest line; a longer stored one is cut down in
    // the same call.
    while (all.size() > logLines)
        all.removeFirst();
    QVariantList stored;
    for (const QString &line : all)
        stored.append(line);
    Defaults::standard().setValue(QString::fromLatin1(logKey), stored);
}

QStringList lines()
{
    QStringList all;
    const auto stored = Defaults::standard().arrayValue(QString::fromLatin1(logKey));
    if (!stored) return all;
    for (const QVariant &line : *stored) {
        // One item that is no string makes the log read as empty, and the next log() then starts
        // it over.
        if (line.typeId() != QMetaType::QString) return {};
        all.append(line.toString());
    }
    return all;
}

qint64 sent()
{
    return Defaults::standard().intOr(QString::fromLatin1(sentKey), 0);
}

qint64 held()
{
    return Defaults::standard().intOr(QString::fromLatin1(heldKey), 0);
}

void countSent()
{
    // A missing counter reads as 0, so the first count stores 1.
    Defaults::standard().setValue(QString::fromLatin1(sentKey), sent() + 1);
}

void countHeld()
{
    Defaults::standard().setValue(QString::fromLatin1(heldKey), held() + 1);
}

const QStringList &resetKeys()
{
    static const QStringList keys{QString::fromLatin1(answeredQAKey), QString::fromLatin1(heldKey),
                                  QString::fromLatin1(logKey),        QStringLiteral("calendar.writes.dry"),
                                  QStringLiteral("hidden.events.qa"), QStringLiteral("templates.qa"),
                                  QStringLiteral("drafts.qa"),        QStringLiteral("signin.dismissed")};
    return keys;
}

void resetQA()
{
    for (const QString &key : resetKeys())
        Defaults::standard().remove(key);
}

} // namespace tessel::calendar::InviteRecord
