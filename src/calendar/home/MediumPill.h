#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// A capsule of the medium bar, 50 points tall: its text (and a chevron after it for a menu's face)
// on a translucent fill with a hairline edge and a soft shadow, 18 points in from each end. The
// capsule takes clicks; the widget keeps room around it for the shadow. Owned by the bar; main thread.
class MediumPill : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int room = 12;
    static constexpr int height = 50;
    static constexpr int padding = 18;

    MediumPill(const QString &text, bool chevron, QWidget *parent = nullptr);
    void setPillText(const QString &text);
    [[nodiscard]] QString pillText() const { return m_text; }
    [[nodiscard]] QRectF capsule() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    [[nodiscard]] QFont pillFont() const;

    QString m_text;
    bool m_chevron;
};

} // namespace tessel::calendar
