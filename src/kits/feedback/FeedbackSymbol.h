#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

namespace tessel {

// One of the composer's symbols as a widget: drawn `size` square in a tint asked for at each paint,
// optionally on a filled circle. Clickable (a plain button without a frame) where the composer needs
// it to be, such as the close button. Main thread.
class FeedbackSymbol : public QAbstractButton
{
    Q_OBJECT
public:
    FeedbackSymbol(const QString &name, double size, std::function<QColor()> tint, QWidget *parent = nullptr);

    void setName(const QString &name);
    [[nodiscard]] QString name() const { return m_name; }
    void setTint(std::function<QColor()> tint);
    [[nodiscard]] QColor tint() const { return m_tint ? m_tint() : QColor(); }
    // A circle of `diameter` behind the symbol in the colour asked for at paint time.
    void setCircle(double diameter, std::function<QColor()> fill);
    // 1 is full size; the symbol and its circle are scaled about the centre, and drawn at `opacity`.
    void setScale(double scale, double opacity);
    [[nodiscard]] double scale() const { return m_scale; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    double m_size;
    std::function<QColor()> m_tint;
    double m_circle = 0;
    std::function<QColor()> m_circleFill;
    double m_scale = 1;
    double m_opacity = 1;
};

} // namespace tessel
