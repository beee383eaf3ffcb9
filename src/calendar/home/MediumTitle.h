#pragma once

#include <QDate>
#include <QWidget>

namespace tessel::calendar {

// The medium layout's large title: the focused month's name in ink and, after a space, its year in
// the accent colour; the year scope shows the year alone. One line of the 34-point display font,
// shrinking to 70 % before it is cut. As a row under the bar it has 6 points above and 4 below; in the
// top inset it sits 4 points above the inset's foot and lets every click through. 20 points in from
// each side. Made by the medium layout; main thread.
class MediumTitle : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sidePadding = 20;
    static constexpr int rowTop = 6;
    static constexpr int bottomPadding = 4;
    static constexpr qreal pointSize = 34;
    static constexpr qreal minimumScale = 0.7;

    explicit MediumTitle(QWidget *parent = nullptr);

    // The two runs for a focused day and a scope.
    void setTitle(const QDate &focus, const QString &wideView);
    [[nodiscard]] QString monthText() const { return m_month; }
    [[nodiscard]] QString yearText() const { return m_year; }
    [[nodiscard]] QString text() const { return m_month + m_year; }
    // In the top inset: passes clicks through and sits at its foot.
    void setInInset(bool inInset);
    [[nodiscard]] bool inInset() const { return m_inInset; }
    // The row's height under the bar.
    [[nodiscard]] int rowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont titleFont() const;

    QString m_month;
    QString m_year;
    bool m_inInset = false;
};

} // namespace tessel::calendar
