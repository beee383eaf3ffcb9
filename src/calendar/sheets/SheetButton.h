#pragma once

#include "platform/DynamicColor.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

namespace tessel::calendar {

// A button of the event sheets, painted from a `Look`: a symbol and a text side by side (either may
// be empty) on a capsule, a circle, a rounded rectangle or nothing, or a tile (a symbol in a circle
// over a caption). Tab reaches it (a click does not take the focus), Space and Return press it, a
// focused button draws the accent ring. Disabled, it draws at 40 %. Main thread.
class SheetButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        enum class Shape { none, capsule, circle, rounded, tile };
        Shape shape = Shape::none;
        std::optional<DynamicColor> fill;
        std::optional<DynamicColor> border;
        DynamicColor ink;
        std::optional<DynamicColor> captionInk; // a tile's caption
        QFont font;
        qreal symbolSize = 14;
        qreal circle = 0; // the circle's or a tile's disc diameter; 0 fills the height
        qreal radius = 6; // of `rounded`
        int minWidth = 0;
        int minHeight = 0;
        int padX = 0;
        int spacing = 6; // symbol to text; a tile's disc to caption
    };

    SheetButton(const QString &text, const QString &symbol, const Look &look, QWidget *parent = nullptr);

    [[nodiscard]] const Look &look() const { return m_look; }
    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setLook(const Look &look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    [[nodiscard]] QRectF shapeRect() const;

    QString m_symbol;
    Look m_look;
};

} // namespace tessel::calendar
