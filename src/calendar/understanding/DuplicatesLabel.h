#pragma once

#include <QLabel>
#include <QList>
#include <QString>

#include <utility>

namespace tessel::calendar {

// A label of the duplicates card and its rows that remembers its height at the last few widths. Qt's
// label lays its text out again at each ask, and the card's list asks each row at two or three widths
// whenever one row of it changes (its scroll view asks at the natural width, the card at the list's):
// with hundreds of rows, for the copies of one event, that was all their text again per fold. What is
// remembered holds for the text, wrapping and font it was measured with. Made by `DuplicatesPaint::label`;
// main thread.
class DuplicatesLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DuplicatesLabel(QWidget *parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    static constexpr qsizetype widthsKept = 4;
    mutable QString m_measured;
    mutable bool m_measuredWrap = false;
    mutable QList<std::pair<int, int>> m_heights;
};

} // namespace tessel::calendar
