#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// The compact card's lead action ("Join Zoom", "Directions"): its symbol and title in the on-accent
// ink on an accent-ink capsule that takes the row's free width, at least 44 tall; a title too long
// shrinks to 85 % before it is cut. Main thread.
class CardLeadButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 44;
    static constexpr int sidePadding = 14;
    static constexpr double shrink = 0.85;

    CardLeadButton(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace tessel::calendar
