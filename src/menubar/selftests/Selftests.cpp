#include "menubar/selftests/Selftests.h"

#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdateState.h"
#include "menubar/feed/AccountDoor.h"
#include "menubar/selftests/SelftestEngine.h"
#include "menubar/selftests/SelftestWindows.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace tessel::menubar::Selftests {

const QList<Row> &rows()
{
    // Order matters: with several switches present, the first row here wins.
    //  1 "--selftest-engine"            2 "--selftest-windows"        3 "--selftest-contrast"
    //  4 "--selftest-cloudfill"         5 "--selftest-weatherkit"     6 "--selftest-duplicates"
    //  7 "--selftest-optional"          8 "--selftest-account-door"   9 "--selftest-update-experience"
    // 10 "--selftest-fantastical-parse" (needs a folder)
    // 11-13 the render and probe switches.
    // Each check joins the table at its place when it is built.
    static const QList<Row> table = {
        {QStringLiteral("--selftest-engine"), false,
         [](const QStringList &args) { return engine(argAfter(args, QStringLiteral("--selftest-engine"))); }},
        {QStringLiteral("--selftest-windows"), false,
         [](const QStringList &) {
             int status = 1;
             onMainThread([&status] { status = windows(); });
             return status;
         }},
        // Prints "PASS account door: ..." or one "FAIL account door: " line per problem.
        {QStringLiteral("--selftest-account-door"), false,
         [](const QStringList &args) {
             return reportFailures(QStringLiteral("FAIL account door: "),
                                   QStringLiteral("PASS account door: tesselcal, tesselcalendar://auth"),
                                   AccountDoor::selftest(args.contains(QStringLiteral("--force-fail"))));
         }},
        // Prints "PASS update experience" or one "FAIL update experience: " line per problem.
        {QStringLiteral("--selftest-update-experience"), false,
         [](const QStringList &) {
             int status = 1;
             onMainThread([&status] {
                 RKUpdate::setAppKey(QStringLiteral("tessel-calendar"));
                 RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {},
                                           false);
                 status =
                     reportFailures(QStringLiteral("FAIL update experience: "),
                                    QStringLiteral("PASS update experience"), RKUpdateExperience::selftest());
             });
             return status;
         }},
    };
    return table;
}

std::optional<QString> argAfter(const QStringList &args, const QString &switchName)
{
    const qsizetype at = args.indexOf(switchName);
    if (at < 0 || at + 1 >= args.size()) return std::nullopt;
    return args.at(at + 1);
}

std::optional<int> dispatch(const QStringList &args, const QList<Row> &table)
{
    for (const Row &row : table) {
        if (!args.contains(row.name)) continue;
        if (row.needsValue && !argAfter(args, row.name)) continue;
        return row.check(args);
    }
    return std::nullopt;
}

std::optional<int> run(const QStringList &args)
{
    return dispatch(args, rows());
}

int reportFailures(const QString &failPrefix, const QString &passLine, const QStringList &problems)
{
    for (const QString &problem : problems)
        std::printf("%s\n", (failPrefix + problem).toUtf8().constData());
    if (problems.isEmpty()) std::printf("%s\n", passLine.toUtf8().constData());
    std::fflush(stdout);
    return problems.isEmpty() ? 0 : 1;
}

void onMainThread(const std::function<void()> &work)
{
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        qFatal("Incorrect actor executor assumption; Expected same executor as MainActor");
    work();
}

} // namespace tessel::menubar::Selftests
