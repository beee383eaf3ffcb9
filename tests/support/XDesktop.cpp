#include "support/XDesktop.h"

#include <QHash>
#include <QProcess>

namespace tessel::test::XDesktop {

QString xdotool(const QStringList &args)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    run.waitForFinished(5000);
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

QList<qulonglong> visibleWindows(qint64 pid)
{
    QList<qulonglong> out;
    const QString text = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.append(line.toULongLong());
    return out;
}

QRect geometry(qulonglong window)
{
    const QString text = xdotool({"getwindowgeometry", "--shell", QString::number(window)});
    QHash<QString, int> values;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const auto parts = line.split(QLatin1Char('='));
        if (parts.size() == 2) values.insert(parts.at(0), parts.at(1).toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

void click(const QPoint &at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

} // namespace tessel::test::XDesktop
