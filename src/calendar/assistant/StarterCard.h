#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace tessel::calendar {

// One of the Ask-AI sheet's starter questions as a card button: the symbol in a soft-accent square,
// the question over its detail, on a rounded card. Under the pointer it lifts: an accent border 1.5
// wide, a faint shadow 3 down and a 1.01 scale, eased in and out. The whole card takes the click.
class StarterCard : public QAbstractButton
{
    Q_OBJECT
public:
    StarterCard(const QString &question, const QString &symbol, const QString &detail,
                QWidget *parent = nullptr);

    [[nodiscard]] QString question() const { return text(); }
    [[nodiscard]] QString detail() const { return m_detail; }
    // 0 at rest, 1 fully lifted.
    [[nodiscard]] qreal lift() const { return m_lift; }
    [[nodiscard]] bool hovered() const { return m_hover; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHover(bool hover);
    [[nodiscard]] qreal detailWidth(int width) const;

    QString m_symbol;
    QString m_detail;
    bool m_hover = false;
    qreal m_lift = 0;
    QVariantAnimation *m_animation;
};

} // namespace tessel::calendar
