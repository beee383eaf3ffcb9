#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// An icon-only button of the home view: a symbol in the ink colour, centred in its frame, the whole
// frame taking the click; the label is what assistive technology reads. The bottom bar's pill uses it
// at 19 points in a 46 by 50 frame. Owned by its parent; main thread.
class PillButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize pillFrame{46, 50};
    static constexpr int pillSymbol = 19;

    PillButton(const QString &symbol, const QString &label, QWidget *parent = nullptr);
    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override { return pillFrame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace tessel::calendar
