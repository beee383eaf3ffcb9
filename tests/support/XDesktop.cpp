/*
 * Runs one xdotool process for each question or action and turns its text into Qt values; the
 * other functions all go through xdotool().
 */
#include "support/XDesktop.h"

#include "support/TestWaits.h"

#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QScreen>

namespace tessel::test::XDesktop {

// The exit code is not reported: a command that fails to start or prints nothing gives an empty
// string.
QString xdotool(const QStringList &args)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    run.waitForFinished(tessel::test::mustComeMs);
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

// Reads KEY=value lines and leaves other keys unused. A missing key counts as 0, so a window that
// is gone gives an empty rectangle.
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
    // Qt's screen points are the display's pixels divided by the scale (QT_SCALE_FACTOR).
    const QScreen *screen = QGuiApplication::primaryScreen();
    // At a scale of 1.5 the point (101, 50) becomes (151.5, 75) and is rounded to (152, 75).
    const QPointF pixels = QPointF(at) * (screen ? screen->devicePixelRatio() : 1.0);
    xdotool({"mousemove", QString::number(qRound(pixels.x())), QString::number(qRound(pixels.y())), "click",
             "1"});
}

} // namespace tessel::test::XDesktop
