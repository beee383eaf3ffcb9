#pragma once

#include <QPushButton>

class QTimer;

namespace tessel {

// The composer's large accent button (Send, Done): its label semibold in the accent ink, centred on a
// rounded fill of the accent, as wide as its holder. While busy it shows a small turning ring before
// the label. Disabled, it is drawn in quiet greys. Never a default button: Return presses nothing.
class FeedbackProminentButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FeedbackProminentButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return m_busy; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

    static constexpr double radius = 9;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont labelFont() const;

    bool m_busy = false;
    int m_turn = 0;
    QTimer *m_spinner = nullptr;
};

} // namespace tessel
