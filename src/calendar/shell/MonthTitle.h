#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// The month header's title: the month name in `ink`, a space and the year in `todayInk`, 24 points
// bold, shrinking down to 70 % before it is cut. Owned by the month header; main thread.
class MonthTitle : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr qreal pointSize = 24;
    static constexpr qreal minScale = 0.7;

    explicit MonthTitle(QWidget *parent = nullptr);
    void setTexts(const QString &month, const QString &year);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_month;
    QString m_year;
};

} // namespace tessel::calendar
