#pragma once

#include "calendar/model/Occurrence.h"

#include <QAbstractButton>

namespace tessel::calendar {

// One row of the top bar's search results: a dot in the calendar's colour, the title and a line with
// the day ("Tue, Mar 10") and ", all day" or the start time. Its whole rectangle takes clicks, and a
// click leaves the keyboard focus in the search field. Owned by the results panel; main thread.
class BarResultRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 44;

    explicit BarResultRow(const Occurrence &occurrence, QWidget *parent = nullptr);

    // The day in the locale's abbreviated weekday, month and day, then ", all day" or ", " and the time.
    [[nodiscard]] static QString detailLine(const Occurrence &occurrence);
    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] QString detail() const { return m_detail; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Occurrence m_occurrence;
    QString m_detail;
    bool m_hover = false;
};

} // namespace tessel::calendar
