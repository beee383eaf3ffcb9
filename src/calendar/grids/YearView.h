#pragma once

#include "calendar/grids/YearMonth.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QProgressBar;

namespace tessel::calendar {

class CalendarStore;
class YearLegend;

// Twelve months as small month grids, every day shaded by its busy minutes: wide, the calendar year
// of `anchor` four to a row under the year; narrow, the twelve months from the current one two to a
// row; one column at accessibility text sizes. The minutes are counted off the main thread whenever
// the store has loaded again, the day has changed or the first month moves; a count overtaken by a
// newer one is dropped, and the old shading stays until the new one lands. A click on a day of a
// month calls `onPick`. Made by the home view; main thread.
class YearView : public QScrollArea
{
    Q_OBJECT
public:
    // Counts busy minutes of the occurrences of one month's days; runs on a worker thread.
    using Counter = std::function<QHash<QString, int>(const OccurrenceList &, const QDateTime &,
                                                      const QDateTime &, const QTimeZone &)>;

    static constexpr double textScaleForAccessibility = 1.6;
    static constexpr int dayCheckMs = 60000;

    YearView(CalendarStore &store, Qt::DayOfWeek firstWeekday, std::optional<QDate> anchor, bool wide,
             std::function<void(const QDate &)> onPick, QWidget *parent = nullptr);
    ~YearView() override;

    // The title of the twelve months from `now`'s month: "2026", or "2025 to 2026".
    [[nodiscard]] static QString span(const QDate &now);
    [[nodiscard]] static QString span();
    // Whether the person's text is at an accessibility size (the application font 1.6 times its usual
    // size or more).
    [[nodiscard]] static bool accessibilitySize();

    // A new focus date of the wide layout.
    void setAnchor(const std::optional<QDate> &anchor);
    [[nodiscard]] QDate first() const;
    [[nodiscard]] QList<QDate> months() const;
    [[nodiscard]] const QHash<QString, int> &minutes() const { return m_shared.minutes; }
    [[nodiscard]] bool loaded() const { return m_shared.loaded; }
    // "loadCount|today|first": a load runs again whenever it changes.
    [[nodiscard]] QString taskKey() const;
    [[nodiscard]] int columns() const;
    [[nodiscard]] const QList<YearMonth *> &blocks() const { return m_blocks; }
    [[nodiscard]] QLabel *yearTitle() const { return m_title; }
    [[nodiscard]] YearLegend *legend() const { return m_legend; }
    // Replaces the minute counter (benchmarks and tests).
    void setCounter(Counter counter) { m_counter = std::move(counter); }
    // Starts a load when the key changed since the last one.
    void reloadIfNeeded();

signals:
    // A load landed (its result replaced `minutes`).
    void minutesChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildBlocks();
    // One month's count of the load `generation`; the last one lands the year.
    void count(quint64 generation, const QHash<QString, int> &minutes);
    void land(quint64 generation, const QHash<QString, int> &minutes);

    CalendarStore &m_store;
    std::optional<QDate> m_anchor;
    bool m_wide = false;
    YearMonth::Shared m_shared;
    Counter m_counter;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QGridLayout *m_grid = nullptr;
    YearLegend *m_legend = nullptr;
    QList<YearMonth *> m_blocks;
    QString m_key;
    quint64 m_generation = 0;
    // The months counted so far of the newest load, and how many are still to come.
    struct Counting
    {
        quint64 generation = 0;
        QHash<QString, int> minutes;
        int left = 0;
    };
    Counting m_counting;
    // The newest generation, as the store's worker reads it to skip a year a newer page made useless.
    std::shared_ptr<std::atomic<quint64>> m_newest = std::make_shared<std::atomic<quint64>>(0);
    QTimer m_dayCheck;
};

} // namespace tessel::calendar
