#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// The access screen's one button: a full-width accent capsule at least 52 points high, its whole
// area the hit area, with a turning progress mark before the title while busy (and then disabled).
class AccessButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 52;

    explicit AccessButton(QWidget *parent = nullptr);
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool m_busy = false;
    int m_turn = 0;
    int m_timer = 0;
};

} // namespace tessel::calendar
