#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace tessel::calendar {

// One timed event of the agenda: its start and end in a 64-point time column, its colour bar, its title
// and a line of facts (place, guests, answer, and on a busy day of its series how many more starts the
// day holds), on a highlighted card while it runs. It redraws at every whole minute, so it starts
// running, stops and turns past without a rebuild; with `dimPast` an ended event greys its start time and
// title. A tap emits `tapped`. The row lines up with the day header and the now line: its content starts
// 20 points in and its bar's centre sits 78 points from there. Made by the agenda list; main thread.
class EventRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int outerPad = 8;
    static constexpr int innerPadX = 12;
    static constexpr int innerPadY = 8;
    static constexpr int spacing = 12;
    static constexpr int timeWidth = 64;
    static constexpr int barWidth = 4;
    static constexpr int cardRadius = 14;
    static constexpr qreal faint = 0.45;

    // What the row shows at one minute: computed from the occurrence, the time and the width.
    struct Look
    {
        bool running = false;
        bool past = false;
        QString start;
        QString end;
        QString runningLine; // "NOW, UNTIL 10 AM" while running, else empty
        QStringList titleLines;
        std::optional<QString> place;
        QStringList tags; // "Maybe", "Optional", "Declined", "Canceled" as shown
        std::optional<qint64> guests;
        QString unshown; // "+1,416 more this day" on its series' first row of a busy day
        qreal barOpacity = 1;
        QString label; // what assistive technology reads
    };

    // `unshown`: on its series' first row of a day the series starts more often than the agenda
    // shows, how many of the day's starts are not shown (`UnshownStarts`); else 0.
    EventRow(const Occurrence &occurrence, bool dimPast, qint64 unshown = 0, QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] bool dimPast() const { return m_dimPast; }
    [[nodiscard]] const Look &look() const { return m_look; }
    // The look at `now` in a row `width` wide.
    [[nodiscard]] static Look lookAt(const Occurrence &occurrence, bool dimPast, const QDateTime &now,
                                     int width, qint64 unshown = 0);
    // What assistive technology reads for the occurrence at `now`.
    [[nodiscard]] static QString label(const Occurrence &occurrence, bool running, qint64 unshown = 0);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

    // Takes the time again (the shared minute beat calls it).
    void refresh();

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Occurrence m_occurrence;
    bool m_dimPast;
    qint64 m_unshown;
    Look m_look;
    bool m_pressed = false;
};

} // namespace tessel::calendar
