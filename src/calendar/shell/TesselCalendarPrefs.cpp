#include "calendar/shell/TesselCalendarPrefs.h"

#include "platform/Paths.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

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
    PrefsCloudFill &fill = prefsCloudFill();
    if (fill.rows == rows && fill.from == from && fill.to == to)
        return;
    fill.rows = rows;
    fill.from = from;
    fill.to = to;
    ++fill.replacements;
}

void judgeFillInBackground() {}

void writeReadout()
{
    const PrefsCloudFill &fill = prefsCloudFill();
    QJsonObject cloud;
    cloud.insert(QStringLiteral("rows"), int(fill.rows.size()));
    if (fill.from.isValid())
        cloud.insert(QStringLiteral("from"), fill.from.toUTC().toString(Qt::ISODate));
    if (fill.to.isValid())
        cloud.insert(QStringLiteral("to"), fill.to.toUTC().toString(Qt::ISODate));
    QJsonObject readout;
    readout.insert(QStringLiteral("cloudFill"), cloud);
    // QJsonObject keeps its keys sorted, so the text comes out with sorted keys.
    QSaveFile file(QDir(Paths::dataDir()).filePath(QStringLiteral("settings-readout.json")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(readout).toJson(QJsonDocument::Indented));
    file.commit();
}

QList<QJsonObject> cloudRows() { return prefsCloudFill().rows; }
QDateTime cloudFrom() { return prefsCloudFill().from; }
QDateTime cloudTo() { return prefsCloudFill().to; }
int cloudReplacements() { return prefsCloudFill().replacements; }

} // namespace tessel::calendar::TesselCalendarPrefs
