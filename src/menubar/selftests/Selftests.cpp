/*
 * Picks one check from the program's arguments through a fixed table and turns its outcome into
 * printed lines and an exit status. Control goes from run through dispatch to the chosen row's
 * function, which calls a check that reports for itself, or prints the sentences a check returned.
 * Several rows go through onMainThread, which runs the work in line, so the status they capture by
 * reference is set before they return it. No row matching gives no status at all, which differs
 * from status 0.
 */
#include "menubar/selftests/Selftests.h"

#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdateState.h"
#include "menubar/feed/AccountDoor.h"
#include "menubar/selftests/SelftestCardShots.h"
#include "menubar/selftests/SelftestContrast.h"
#include "menubar/selftests/SelftestEngine.h"
#include "menubar/selftests/SelftestProbe.h"
#include "menubar/selftests/SelftestShots.h"
#include "menubar/selftests/SelftestWeather.h"
#include "menubar/selftests/SelftestWindows.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace tessel::menubar::Selftests {

namespace {
// Prints "<failPrefix><sentence>" per sentence; then, when `ok`, the pass line. Answers 0 or 1 by `ok`.
int selftestsFlagged(const QString &failPrefix, const QString &passLine, bool ok,
                     const QStringList &sentences)
{
    // The sentences are printed whatever `ok` says, and `ok` alone sets the status: false with an
    // empty list prints nothing and still answers 1. Passing the text through "%s" keeps a percent
    // sign in a sentence from being read as a format.
    for (const QString &sentence : sentences)
        std::printf("%s\n", (failPrefix + sentence).toUtf8().constData());
    if (ok) std::printf("%s\n", passLine.toUtf8().constData());
    std::fflush(stdout);
    return ok ? 0 : 1;
}
} // namespace

// The table is built on the first call and shared by later ones, so the returned reference stays
// valid. A row that needs no value may still look for one: the engine row passes on whatever
// argument follows its switch, or none when the switch is last.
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
             // Starts as a failure; the work overwrites it before onMainThread returns, which is
             // also why capturing this local by reference is sound.
             int status = 1;
             onMainThread([&status] { status = windows(); });
             return status;
         }},
        {QStringLiteral("--selftest-contrast"), false, [](const QStringList &) { return contrast(); }},
        // Prints one "FAIL cloud fill: " line per problem, or the PASS line.
        {QStringLiteral("--selftest-cloudfill"), false,
         [](const QStringList &) {
             int status = 1;
             onMainThread([&status] {
                 // This check gives its verdict apart from its sentences, so it reports by `ok`
                 // and not, as reportFailures does, by whether the list is empty.
                 const auto [ok, failures] = calendar::TesselCalendarPrefs::cloudFillCheck();
                 status = selftestsFlagged(
                     QStringLiteral("FAIL cloud fill: "),
                     QStringLiteral(
                         "PASS cloud fill: a behind calendar takes Tessel's events, a caught-up or "
                         "hidden one keeps its own (decoy unchanged)"),
                     ok, failures);
             });
             return status;
         }},
        {QStringLiteral("--selftest-weatherkit"), false, [](const QStringList &) { return weatherkit(); }},
        {QStringLiteral("--selftest-duplicates"), false, [](const QStringList &) { return duplicates(); }},
        // Prints one "FAIL optional: " line per problem, or the PASS line.
        {QStringLiteral("--selftest-optional"), false,
         [](const QStringList &) {
             int status = 1;
             onMainThread([&status] {
                 status =
                     reportFailures(QStringLiteral("FAIL optional: "),
                                    QStringLiteral("PASS optional: tagged titles and the Optional calendar "
                                                   "read optional, decoys (Optionality, Options, TENTATIVE) "
                                                   "do not, and the tag leaves the title on add"),
                                    calendar::TesselCalendarMenu::optionalCheck());
             });
             return status;
         }},
        // Prints "PASS account door: ..." or one "FAIL account door: " line per problem.
        {QStringLiteral("--selftest-account-door"), false,
         [](const QStringList &args) {
             // Runs on the calling thread without the main-thread guard. "--force-fail" is looked
             // for anywhere among the arguments, not just after the switch.
             return reportFailures(QStringLiteral("FAIL account door: "),
                                   QStringLiteral("PASS account door: tesselcal, tesselcalendar://auth"),
                                   AccountDoor::selftest(args.contains(QStringLiteral("--force-fail"))));
         }},
        // Prints "PASS update experience", or one "FAIL update experience: " line per problem and an empty
        // line.
        {QStringLiteral("--selftest-update-experience"), false,
         [](const QStringList &) {
             int status = 1;
             onMainThread([&status] {
                 // The key and the adopted name are set before the selftest runs, within the same
                 // piece of work; keep that order.
                 RKUpdate::setAppKey(QStringLiteral("tessel-calendar"));
                 RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {},
                                           false);
                 // The closing empty line appears only on failure: two problems print two FAIL
                 // lines and then an empty one, while a pass prints its single line.
                 status = reportFailures(QStringLiteral("FAIL update experience: "),
                                         QStringLiteral("PASS update experience"),
                                         RKUpdateExperience::selftest(), AfterFailures::emptyLine);
             });
             return status;
         }},
        // Prints the parse check's lines, then "PASS fantastical parse" or "FAIL fantastical parse".
        {QStringLiteral("--selftest-fantastical-parse"), true,
         [](const QStringList &args) {
             // Through dispatch a value is present, since this row needs one; the empty fallback
             // applies only when the row's function is called directly without it.
             const QString folder =
                 argAfter(args, QStringLiteral("--selftest-fantastical-parse")).value_or(QString());
             // The check's text is printed on both outcomes, ahead of the verdict line.
             const auto [ok, text] = calendar::TesselCalendarMenu::fantasticalParseCheck(folder);
             std::printf("%s\n%s\n", text.toUtf8().constData(),
                         ok ? "PASS fantastical parse" : "FAIL fantastical parse");
             std::fflush(stdout);
             return ok ? 0 : 1;
         }},
        // 11 "--shot <dir>": the screenshot set.
        {QStringLiteral("--shot"), true,
         [](const QStringList &args) {
             int status = 1;
             // The dereference relies on the row's needsValue being true: dispatch enters the row
             // only when an argument follows the switch. Changing that flag, or calling the
             // function directly, requires a test for the missing value first.
             onMainThread([&] { status = shots(*argAfter(args, QStringLiteral("--shot"))); });
             return status;
         }},
        // 12 "--shot-cards <dir>": the event-card images.
        {QStringLiteral("--shot-cards"), true,
         [](const QStringList &args) {
             int status = 1;
             // Takes its value under the same precondition as the "--shot" row. The two switches
             // cannot be confused, because arguments are compared whole.
             onMainThread([&] { status = cardShots(*argAfter(args, QStringLiteral("--shot-cards"))); });
             return status;
         }},
        // 13: the live window probe; prints its summary line or its refusal.
        {QStringLiteral("--probe-windows"), true,
         [](const QStringList &args) {
             int status = 1;
             // The folder argument must be present here too, as needsValue ensures.
             onMainThread([&] { status = probe(*argAfter(args, QStringLiteral("--probe-windows"))); });
             return status;
         }},
    };
    return table;
}

std::optional<QString> argAfter(const QStringList &args, const QString &switchName)
{
    // Only the first occurrence counts, even when a later one has a value. With {"app", "--shot",
    // "out"} the index is 1 and the answer is "out"; with {"app", "--shot"} index 2 is past the
    // end and there is none. The next argument is returned as it stands, even if it is itself a
    // switch.
    const qsizetype at = args.indexOf(switchName);
    if (at < 0 || at + 1 >= args.size()) return std::nullopt;
    return args.at(at + 1);
}

std::optional<int> dispatch(const QStringList &args, const QList<Row> &table)
{
    // The order of the table decides, not the order typed: "--shot out --selftest-engine" runs the
    // engine check, because its row comes first.
    for (const Row &row : table) {
        if (!args.contains(row.name)) continue;
        // A switch lacking its value is passed over without a message, and later rows still get
        // their chance. If none of them matches, the caller gets no status, as if no switch had
        // been given.
        if (row.needsValue && !argAfter(args, row.name)) continue;
        return row.check(args);
    }
    return std::nullopt;
}

std::optional<int> run(const QStringList &args)
{
    return dispatch(args, rows());
}

QString failureReport(const QString &failPrefix, const QString &passLine, const QStringList &problems,
                      AfterFailures after)
{
    // The pass line comes back only for an empty list, and `after` has no effect on it. With the
    // prefix "FAIL x: " and the problems "a" and "b", the text is "FAIL x: a" and "FAIL x: b",
    // each ending in a newline.
    if (problems.isEmpty()) return passLine + QLatin1Char('\n');
    QString text;
    for (const QString &problem : problems)
        text += failPrefix + problem + QLatin1Char('\n');
    if (after == AfterFailures::emptyLine) text += QLatin1Char('\n');
    return text;
}

int reportFailures(const QString &failPrefix, const QString &passLine, const QStringList &problems,
                   AfterFailures after)
{
    // The UTF-8 bytes are a temporary that lives until the end of this statement, so the pointer
    // must not be kept beyond it. fputs adds no newline; the report already carries its own.
    std::fputs(failureReport(failPrefix, passLine, problems, after).toUtf8().constData(), stdout);
    std::fflush(stdout);
    return problems.isEmpty() ? 0 : 1;
}

int duplicates()
{
    // Stays 1 unless the work sets it, so 0 can come only from an empty list of problems.
    int status = 1;
    onMainThread([&status] {
        status =
            reportFailures(QStringLiteral("FAIL duplicates: "),
                           QStringLiteral("PASS duplicates: invitation + same-slot hold sure; the "
                                          "default-calendar copy kept (invitation kept when neither is on "
                                          "it); one-word decoy and an off-hour pair not sure"),
                           calendar::TesselCalendarMenu::duplicatesCheck());
    });
    return status;
}

void onMainThread(const std::function<void()> &work)
{
    auto *app = QCoreApplication::instance();
    // A missing application object is fatal too, since there is then no main thread to compare
    // with. The work is never queued to another thread, so there is nothing to wait for and no
    // need for a running event loop.
    if (!app || QThread::currentThread() != app->thread())
        qFatal("Incorrect actor executor assumption; Expected same executor as MainActor");
    work();
}

} // namespace tessel::menubar::Selftests
