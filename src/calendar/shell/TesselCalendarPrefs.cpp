#include "calendar/shell/TesselCalendarPrefs.h"

#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "platform/CallLog.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace tessel::calendar::TesselCalendarPrefs {

namespace {
struct PrefsCloudFill
{
    QList<QJsonObject> rows;
    QDateTime from;
    QDateTime to;
    int replacements = 0;
};
PrefsCloudFill &prefsCloudFill()
{
    static PrefsCloudFill fill;
    return fill;
}
} // namespace

void setCloudRows(const QList<QJsonObject> &rows, const QDateTime &from, const QDateTime &to)
{
    CloudFill::shared().set(CloudFill::rows(rows), from, to);
    PrefsCloudFill &fill = prefsCloudFill();
    if (fill.rows == rows && fill.from == from && fill.to == to) return;
    fill.rows = rows;
    fill.from = from;
    fill.to = to;
    ++fill.replacements;
}

void judgeFillInBackground()
{
    // The store kept for this: made on first use (it reads access and loads at once), released
    // with the application.
    static QPointer<CalendarStore> judge;
    if (!judge) {
        judge = new CalendarStore(QCoreApplication::instance());
    } else {
        const bool wasFull = judge->access() == CalendarStore::Access::full;
        judge->readAccess(); // access granted since: this loads by itself
        if (wasFull && judge->access() == CalendarStore::Access::full) judge->reload(false);
    }
    if (judge->access() != CalendarStore::Access::full) return;
    QTimer::singleShot(5000, QCoreApplication::instance(), [] { writeReadout(); });
}

void writeReadout()
{
    CallLog::note(QStringLiteral("TesselCalendarPrefs.writeReadout"));
    const PrefsCloudFill &fill = prefsCloudFill();
    QJsonObject cloud;
    cloud.insert(QStringLiteral("rows"), int(fill.rows.size()));
    if (fill.from.isValid()) cloud.insert(QStringLiteral("from"), fill.from.toUTC().toString(Qt::ISODate));
    if (fill.to.isValid()) cloud.insert(QStringLiteral("to"), fill.to.toUTC().toString(Qt::ISODate));
    QJsonObject readout;
    readout.insert(QStringLiteral("cloudFill"), cloud);
    // QJsonObject keeps its keys sorted, so the text comes out with sorted keys.
    QSaveFile file(QDir(Paths::dataDir()).filePath(QStringLiteral("settings-readout.json")));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(readout).toJson(QJsonDocument::Indented));
    file.commit();
}

QList<QJsonObject> cloudRows()
{
    return prefsCloudFill().rows;
}
QDateTime cloudFrom()
{
    return prefsCloudFill().from;
}
QDateTime cloudTo()
{
    return prefsCloudFill().to;
}
int cloudReplacements()
{
    return prefsCloudFill().replacements;
}

void refreshWeather(bool force, std::function<void()> done)
{
    CallLog::note(QStringLiteral("TesselCalendarPrefs.refreshWeather force=") +
                  (force ? QStringLiteral("true") : QStringLiteral("false")));
    if (done) QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

std::optional<Weather> weatherToday()
{
    return std::nullopt;
}

} // namespace tessel::calendar::TesselCalendarPrefs
