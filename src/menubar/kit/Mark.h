#pragma once

#include <QImage>
#include <QWidget>

namespace tessel::menubar {

// The product mark, square, at a given size: the "TesselMark" image of the resources, else the
// application's icon, else nothing.
class Mark : public QWidget
{
    Q_OBJECT
public:
    explicit Mark(qreal size, QWidget *parent = nullptr);
    // The mark's image at `pixels` square; null when there is none.
    [[nodiscard]] static QImage image(int pixels);
    // Tests: where the mark is looked up (":/icons/TesselMark.svg" by default).
    static void setImagePathForTesting(const QString &path);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};

} // namespace tessel::menubar
