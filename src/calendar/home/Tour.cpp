/*
 * Keeps which walkthrough card is open and the verdict and note given to each step, and writes
 * those marks to a JSON file. Every move between cards ends in `setIndex`, the one place that
 * changes the index and emits `indexChanged`. Marks go through `mark`, which tells listeners first
 * and then saves. Each save rebuilds the whole file from memory, after `keepEarlierFile` has dealt
 * with what an earlier run left.
 */
#include "calendar/home/Tour.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tessel::calendar {

namespace {
// The card "-tourStep" asks for, when the argument after it reads as a whole decimal number.
std::optional<int> tourStepArgument(const QStringList &arguments)
{
    // A missing flag, a flag with nothing after it and a value such as "abc" all give none, so the
    // launch rules move on to the next one. "-3" gives 0, "007" gives 7 and "15" gives 14.
    const qsizetype at = arguments.indexOf(QStringLiteral("-tourStep"));
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    static const QRegularExpression whole(QStringLiteral("^([+-]?)([0-9]+)$"));
    const QRegularExpressionMatch match = whole.match(arguments.at(at + 1));
    if (!match.hasMatch()) return std::nullopt;
    if (match.captured(1) == QLatin1String("-")) return 0;
    // Any number of digits reads; beyond the last card it is the last card.
    QString digits = match.captured(2);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Three digits without leading zeros are already past 14, so `toInt` sees two at most and
    // cannot overflow.
    if (digits.size() > 2) return Tour::lastStep;
    return std::min(digits.toInt(), int(Tour::lastStep));
}
} // namespace

Tour::Tour(QObject *parent) : QObject(parent) {}

Tour &Tour::shared()
{
    static Tour *tour = new Tour;
    return *tour;
}

QString Tour::notesPath()
{
    return Paths::dataDir() + QLatin1Char('/') + QLatin1String(notesFileName);
}

void Tour::setIndex(std::optional<int> index)
{
    if (m_index == index) return;
    m_index = index;
    emit indexChanged();
}

void Tour::start()
{
    setIndex(0);
}

void Tour::startIfNew(const QStringList &arguments)
{
    if (const std::optional<int> step = tourStepArgument(arguments)) return setIndex(*step);
    // `contains` compares whole arguments, so "-tourStep" does not count as "-tour".
    if (arguments.contains(QStringLiteral("-tour"))) return setIndex(0);
    if (Defaults::standard().boolOr(QString::fromLatin1(doneKey), false)) return;
    if (arguments.contains(QStringLiteral("-noTour")) || arguments.contains(QStringLiteral("--shot"))) return;
    if (arguments.contains(QStringLiteral("-fixtureCalendar"))) return;
    setIndex(0);
}

void Tour::next()
{
    if (!m_index) return;
    if (*m_index >= lastStep) {
        setIndex(std::nullopt);
        finish();
        return;
    }
    setIndex(*m_index + 1);
}

void Tour::back()
{
    if (!m_index || *m_index <= 0) return;
    setIndex(*m_index - 1);
}

void Tour::finish()
{
    // Listeners to `indexChanged` run before the done flag is stored. When `next` has already
    // closed the tour, this emits nothing.
    setIndex(std::nullopt);
    Defaults::standard().setValue(QString::fromLatin1(doneKey), true);
    save();
}

void Tour::mark(const QString &stepID, const QString &verdict, const QString &note)
{
    m_verdicts.insert(stepID, verdict);
    if (!note.isEmpty())
        m_notes.insert(stepID, note);
    else if (verdict == QLatin1String(looksRight))
        m_notes.remove(stepID);
    emit marksChanged();
    save();
}

bool Tour::save()
{
    QJsonArray marks;
    // Walking the steps instead of the hash gives the file the order of the cards and leaves out
    // marks whose id belongs to no step.
    for (const TourStep &step : steps()) {
        const auto verdict = m_verdicts.constFind(step.id);
        if (verdict == m_verdicts.cend()) continue;
        marks.append(QJsonObject{{QStringLiteral("step"), step.id},
                                 {QStringLiteral("title"), step.title},
                                 {QStringLiteral("verdict"), *verdict},
                                 {QStringLiteral("note"), m_notes.value(step.id)}});
    }
    // QJsonObject keeps its keys sorted, so the members come out as at, marks, version.
    const QJsonObject top{{QStringLiteral("version"), QString::fromLatin1(version)},
                          {QStringLiteral("at"), Clock::now().toUTC().toString(Qt::ISODate)},
                          {QStringLiteral("marks"), marks}};
    const QString path = notesPath();
    if (!keepEarlierFile(path)) return false;
    return FileSave::replace(path, QJsonDocument(top).toJson(QJsonDocument::Indented)).ok();
}

bool Tour::keepEarlierFile(const QString &path)
{
    // True means the earlier file has been dealt with, not that a write succeeded. After a failed
    // move and copy it stays false, so the next save tries again.
    if (m_wroteThisRun) return true;
    const QFileInfo earlier(path);
    if (!earlier.exists()) return m_wroteThisRun = true;
    const QString stem =
        path + QStringLiteral(".earlier-") + QString::number(earlier.lastModified().toSecsSinceEpoch());
    QString aside = stem;
    // When the name with the time is taken, "-2" is tried, then "-3", because neither `rename` nor
    // `copy` replaces an existing file.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    // Moved when it can be, else copied; an earlier file that cannot be kept is not written over.
    m_wroteThisRun = QFile::rename(path, aside) || QFile::copy(path, aside);
    return m_wroteThisRun;
}

} // namespace tessel::calendar
