#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class HomeButton;

// The card that stands for a listed day with nothing on it: "Today is open" (or the weekday and
// " is open"), "Nothing on the calendar", and an Add button that asks for a new event on that day.
// Made by the agenda list; main thread.
class EmptyDay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int textSpacing = 2;
    static constexpr int spacerMin = 8;
    static constexpr int padX = 16;
    static constexpr int padY = 10;
    static constexpr int outerPadX = 16;
    static constexpr int outerPadY = 6;

    EmptyDay(const QDateTime &day, std::function<void()> onAdd, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] static QString subtitle() { return QStringLiteral("Nothing on the calendar"); }
    [[nodiscard]] HomeButton *addButton() const { return m_add; }
    // The card inside the outer padding.
    [[nodiscard]] QRect card() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QDateTime m_day;
    QString m_title;
    HomeButton *m_add;
};

} // namespace tessel::calendar
