#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessel::menubar {

// The dispatcher of the program's command-line self-tests. The entry calls `run` once, on the main
// thread, after the application object exists and before any delegate, account gate or main loop.
// When a switch of its table is present the check runs to the end and its exit status comes back;
// otherwise nothing does, and the entry launches the application.
namespace Selftests {

// One switch of the table, tried in table order.
struct Row
{
    QString name;            // the switch, compared whole and case-sensitively
    bool needsValue = false; // taken only when an argument follows it
    std::function<int(const QStringList &args)> check;
};

std::optional<int> run(const QStringList &args);

// The table in its fixed order.
[[nodiscard]] const QList<Row> &rows();
// The first row of `table` whose switch is present (and has its value when it needs one) runs.
std::optional<int> dispatch(const QStringList &args, const QList<Row> &table);

// The argument right after the first occurrence of `switchName`; none when absent or last.
[[nodiscard]] std::optional<QString> argAfter(const QStringList &args, const QString &switchName);

// What a failing report ends with: some checks close their FAIL lines with an empty line.
enum class AfterFailures { nothing, emptyLine };

// The lines of a report: "<failPrefix><sentence>" per problem (then the closing the check asks for), or
// the pass line alone.
[[nodiscard]] QString failureReport(const QString &failPrefix, const QString &passLine,
                                    const QStringList &problems,
                                    AfterFailures after = AfterFailures::nothing);

// Prints the report and answers 1 when there were problems, else 0.
int reportFailures(const QString &failPrefix, const QString &passLine, const QStringList &problems,
                   AfterFailures after = AfterFailures::nothing);

// "--selftest-duplicates": the duplicate rules' check, run on the main thread; prints its FAIL lines
// or its PASS line and answers 1 or 0.
int duplicates();

// Runs `work` in line when on the main thread; a call from any other thread stops the process.
void onMainThread(const std::function<void()> &work);

} // namespace Selftests

} // namespace tessel::menubar
