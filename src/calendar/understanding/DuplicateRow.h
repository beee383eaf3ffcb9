#pragma once

#include "calendar/understanding/Duplicates.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessel::calendar {

class DuplicatesButton;
class DuplicatesMark;

// One pair of the duplicates card: the kept copy's day and time, one line per copy (kept first) with
// its calendar's dot, title, time and calendar, the hint naming the calendar Show once keeps, and the
// Show once and Keep both buttons, with the sparkles mark when the web service found the pair. A line
// across its top. Made by the card for each pair it lists; main thread.
class DuplicateRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int topPadding = 4;
    static constexpr int spacing = 4;
    static constexpr int copySpacing = 6;
    static constexpr int buttonSpacing = 8;
    static constexpr qreal dotSize = 7;
    static constexpr qreal sparklesSize = 10;
    static constexpr const char *showOnceTitle = "Show once";
    static constexpr const char *keepBothTitle = "Keep both";
    static constexpr const char *allDay = "All day";
    static constexpr const char *separator = " \u00B7 ";
    static constexpr const char *foundByModel = "Found by Tessel Calendar's AI";

    DuplicateRow(const Duplicates::Pair &pair, Duplicates &finder, QWidget *parent = nullptr);

    // "Show once keeps the copy on Work."; "Hides the copy from Home on this device".
    [[nodiscard]] static QString hint(const Duplicates::Pair &pair);
    [[nodiscard]] static QString showOnceHint(const Duplicates::Pair &pair);
    // "All day · Home", or "2 to 6 PM · Work".
    [[nodiscard]] static QString copyLine(const Occurrence &copy);

    [[nodiscard]] const Duplicates::Pair &pair() const { return m_pair; }
    [[nodiscard]] DuplicatesButton *showOnceButton() const { return m_showOnce; }
    [[nodiscard]] DuplicatesButton *keepBothButton() const { return m_keepBoth; }
    // The sparkles mark; none for a pair the rules found alone.
    [[nodiscard]] DuplicatesMark *sparkles() const { return m_sparkles; }
    // Every text of the row, top to bottom.
    [[nodiscard]] QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addCopy(const Occurrence &copy);

    Duplicates::Pair m_pair;
    QPointer<Duplicates> m_finder;
    DuplicatesButton *m_showOnce = nullptr;
    DuplicatesButton *m_keepBoth = nullptr;
    DuplicatesMark *m_sparkles = nullptr;
    QList<QLabel *> m_labels;
};

} // namespace tessel::calendar
