#pragma once

#include <QWidget>

namespace tessel::calendar {

// The small calendar sheet drawn at the top of an access screen: a 72-point rounded card with a red
// band and a grid of twelve coloured squares, outlined and softly shadowed. Decoration only, hidden
// from assistive technology.
class AccessMark : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 72;
    static constexpr int cornerRadius = 18;
    static constexpr int shadowRoom = 16;

    explicit AccessMark(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar
