/*
 * Derives a repeatable notification identifier from an item's key and fire time, so planning the
 * same alert again yields the same one; changing the hashed text or the prefixes changes the
 * identifiers.
 */
#include "calendar/alerts/AlertPlanItem.h"

#include <QCryptographicHash>

namespace tessel::calendar {

namespace {
// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 planItemEpoch2001Ms = 978307200000;
} // namespace

qint64 secondsSince2001(const QDateTime &when)
{
    // Integer division cuts toward zero on both sides of the epoch.
    return (when.toMSecsSinceEpoch() - planItemEpoch2001Ms) / 1000;
}

QUuid AlertPlanItem::stableID() const
{
    const QByteArray text = (key + QLatin1Char('@') + QString::number(secondsSince2001(fire))).toUtf8();
    QByteArray bytes = QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(16);
    // Overwrites only the version and variant bits: 0xAB in byte 6 becomes 0x5B, and 0xC7 in byte
    // 8 becomes 0x87.
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x50);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

QString AlertPlanItem::notificationID() const
{
    const char *prefix = key.startsWith(QLatin1String(testKeyPrefix)) ? testIdPrefix : idPrefix;
    return QString::fromLatin1(prefix) + stableID().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace tessel::calendar
