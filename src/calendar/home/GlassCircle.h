#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// A round button of the medium layout: a symbol on a translucent circle with a hairline edge and a
// soft shadow, and a count badge on its top trailing edge while the count is at least 1 (digits on
// one advance). The circle takes clicks; the widget keeps room around it for the shadow. The label
// is read by assistive technology as given. Owned by the view that places it; main thread.
class GlassCircle : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        int diameter = 50;
        qreal symbolSize = 18;
        qreal shadowOpacity = 0.12;
        qreal shadowRadius = 10;
        qreal shadowDrop = 4;
        bool operator==(const Look &) const = default;
    };
    // The room kept around the circle for the shadow and the badge.
    static constexpr int room = 12;
    static Look bar() { return {}; }
    static Look add() { return {58, 22, 0.14, 12, 5}; }

    GlassCircle(const QString &symbol, const QString &label, int badge, Look look = bar(),
                QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    [[nodiscard]] QString label() const { return accessibleName(); }
    void setLabel(const QString &label);
    [[nodiscard]] int badge() const { return m_badge; }
    void setBadge(int badge);
    // The circle inside the widget.
    [[nodiscard]] QRectF circle() const;
    // The badge's capsule, empty without a badge.
    [[nodiscard]] QRectF badgeRect() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QString m_symbol;
    int m_badge = 0;
    Look m_look;
};

} // namespace tessel::calendar
