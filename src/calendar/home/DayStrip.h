#pragma once

#include "calendar/home/Ticks.h"
#include "calendar/rules/HomeCalendar.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class DayCell;

// The day strip of the narrow layout's day-strip mode: a sideways row of day cells over the agenda,
// made only near the view. It keeps the focused day in its middle (moving there with the home view's
// spring when the focus moves to another day), picks a day on a tap, and, from half a second after
// its first centring on, reports the first or last day as it comes into view so that more days can
// be loaded. Made by the portrait layout; main thread.
class DayStrip : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using Pick = std::function<void(const QDateTime &)>;
    static constexpr int padX = 8;
    static constexpr int spacing = 2;
    static constexpr int padY = 6;
    static constexpr int landedMs = 500;
    static constexpr const char *label = "Days";

    DayStrip(const QList<QDateTime> &days, const QHash<QString, Ticks::Day> &ticks, const QDateTime &focus,
             const HomeCalendar &cal, Pick onPick, std::optional<Pick> onEdge, QWidget *parent = nullptr);
    ~DayStrip() override;

    // The home view hands new inputs after each rebuild and focus change.
    void setInputs(const QList<QDateTime> &days, const QHash<QString, Ticks::Day> &ticks,
                   const QDateTime &focus, const HomeCalendar &cal);

    // The day cell's size at the default text size: 50 by 46 points of picture.
    [[nodiscard]] static qreal cellWidth();
    [[nodiscard]] static qreal markHeight();
    [[nodiscard]] bool landed() const { return m_landed; }
    // The key the strip last centred on, and the cells made now, in day order.
    [[nodiscard]] std::optional<QString> position() const { return m_position; }
    [[nodiscard]] QList<DayCell *> cells() const;
    [[nodiscard]] DayCell *cell(const QString &key) const;
    // The x of a day's cell in the strip's content.
    [[nodiscard]] qreal cellLeft(int index) const;
    [[nodiscard]] int contentWidth() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void center(bool animated);
    void scrollToKey(const QString &key, bool animated);
    void layoutCells();
    void updateRange();
    [[nodiscard]] int indexOf(const QString &key) const;

    QList<QDateTime> m_days;
    QHash<QString, Ticks::Day> m_ticks;
    QDateTime m_focus;
    HomeCalendar m_cal;
    Pick m_onPick;
    std::optional<Pick> m_onEdge;
    std::optional<QString> m_position;
    bool m_landed = false;
    bool m_landing = false;
    QHash<QString, DayCell *> m_cells;
    QSet<QString> m_inView;
    Spring *m_spring;
    QWidget *m_line;
};

} // namespace tessel::calendar
