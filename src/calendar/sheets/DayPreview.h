#pragma once

#include "calendar/model/Occurrence.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

namespace tessel::calendar {

// A read-only card that sets a planned span against the other events of its day: the day's name, its
// all-day events, the timed events within three hours of the plan with the planned event placed among
// them, "overlaps" on those it would clash with, and a one-line verdict. It fetches nothing: the
// caller hands it the day's other events, or none while they load. The reschedule sheet shows it
// with the tag "new time", the new-event sheet with "new event". Main thread; the rows, the verdict
// and the clash rule are pure and static.
class DayPreview : public QWidget
{
    Q_OBJECT
public:
    using Plan = std::pair<QDateTime, QDateTime>;
    static constexpr const char *defaultTag = "new time";
    static constexpr qint64 nearSeconds = 10800;
    static constexpr int rowMinHeight = 50;

    // One row of the card, top to bottom.
    struct Row
    {
        enum class Kind { other, planned };
        Kind kind = Kind::other;
        QString title;
        QString caption;
        quint32 colorHex = 0; // the bar of an event of the list
        bool overlaps = false;
        bool ruleAbove = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    struct Verdict
    {
        enum class Tone { muted, overlap };
        QString text;
        Tone tone = Tone::muted;
        friend bool operator==(const Verdict &, const Verdict &) = default;
    };

    DayPreview(const Occurrence &occurrence, const Plan &plan, const std::optional<QList<Occurrence>> &others,
               const std::optional<QString> &tag = QString::fromLatin1(defaultTag),
               QWidget *parent = nullptr);

    // The members of `list` that clash with the span, in list order: timed, neither declined nor
    // canceled, starting before its end and ending after its start.
    [[nodiscard]] static QList<Occurrence> clashes(const QList<Occurrence> &list, const Plan &plan);
    // Weekday and month day of the plan's start, in capitals.
    [[nodiscard]] static QString heading(const Plan &plan);
    [[nodiscard]] static QList<Row> rows(const Occurrence &occurrence, const Plan &plan,
                                         const std::optional<QList<Occurrence>> &others,
                                         const std::optional<QString> &tag);
    [[nodiscard]] static Verdict verdict(const Plan &plan, const std::optional<QList<Occurrence>> &others);

    void setPlan(const Plan &plan, const std::optional<QList<Occurrence>> &others,
                 const std::optional<QString> &tag);
    [[nodiscard]] const QList<Row> &shownRows() const { return m_rows; }
    [[nodiscard]] const Verdict &shownVerdict() const { return m_verdict; }
    [[nodiscard]] QString shownHeading() const { return m_heading; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    [[nodiscard]] int verdictHeight(int width) const;

    Occurrence m_occurrence;
    Plan m_plan;
    std::optional<QList<Occurrence>> m_others;
    std::optional<QString> m_tag;
    QString m_heading;
    QList<Row> m_rows;
    Verdict m_verdict;
};

} // namespace tessel::calendar
