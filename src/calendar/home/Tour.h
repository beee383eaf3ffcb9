#pragma once

#include "calendar/home/TourStep.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

namespace tessel::calendar {

// The review walkthrough of this build: which of the fifteen cards is open, and the reviewer's verdict
// and note for each card. It decides at launch whether it opens by itself, moves between cards, and
// mirrors every mark to the notes file "tour-notes-0.9.12.json" in the data folder, written whole
// through `FileSave` so a write cut short never loses the notes. Verdicts and notes start empty in
// every run: before a run's first write, a file left by an earlier run is kept aside as
// "tour-notes-0.9.12.json.earlier-<its modification time in seconds>". Finishing stores true under
// "tour.done.0.9.12", after which the walkthrough no longer opens by itself.
//
// One shared instance lives for the process (the home view's overlay and the About page's replay reach
// it); tests make their own. Main thread.
class Tour : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *version = "0.9.12";
    static constexpr const char *doneKey = "tour.done.0.9.12";
    static constexpr const char *notesFileName = "tour-notes-0.9.12.json";
    static constexpr const char *looksRight = "looks-right";
    static constexpr const char *needsChange = "needs-change";
    static constexpr int lastStep = 14;

    explicit Tour(QObject *parent = nullptr);
    static Tour &shared();
    [[nodiscard]] static const QList<TourStep> &steps() { return TourStep::all(); }
    // Where the notes file lives: the program's data folder.
    [[nodiscard]] static QString notesPath();

    // The open card, 0 to 14; none while closed. Setting it to the value it has notifies nobody.
    [[nodiscard]] std::optional<int> index() const { return m_index; }
    void setIndex(std::optional<int> index);
    // Step id to "looks-right" or "needs-change"; step id to the note.
    [[nodiscard]] const QHash<QString, QString> &verdicts() const { return m_verdicts; }
    [[nodiscard]] const QHash<QString, QString> &notes() const { return m_notes; }

    // Opens the welcome card, done or not.
    void start();
    // The launch rules over the process's arguments (the executable first): "-tourStep N" opens card N
    // (at most 14, a negative number the first card) before every other rule, "-tour" the first card;
    // then the done flag, "-noTour", "--shot" and "-fixtureCalendar" keep it closed; otherwise it opens
    // at the first card.
    void startIfNew(const QStringList &arguments);
    // The next card; on the last one, closes and finishes. Closed: nothing.
    void next();
    // The card before; on the first card or closed: nothing.
    void back();
    // Closes, stores the done flag and writes the notes file.
    void finish();
    // Records a verdict and note for a step and writes the file. An empty note leaves the stored one,
    // except that "looks-right" with an empty note removes it.
    void mark(const QString &stepID, const QString &verdict, const QString &note);
    // Writes the notes file; false when it could not be written (nothing is reported to the person).
    bool save();

signals:
    void indexChanged();
    void marksChanged();

private:
    // Keeps an earlier run's file aside before this run's first write; false when it could not.
    bool keepEarlierFile(const QString &path);

    std::optional<int> m_index;
    QHash<QString, QString> m_verdicts;
    QHash<QString, QString> m_notes;
    bool m_wroteThisRun = false;
};

} // namespace tessel::calendar
