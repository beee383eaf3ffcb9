#pragma once

#include "platform/DynamicColor.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace tessel::calendar {

// The closed face of a sheet's menu: an optional colour dot, the current value on one line and the
// up-and-down chevrons, on a rounded card (or a capsule) with a hairline border. It is the label a
// `TesselMenu` takes; it draws the accent ring while that menu has the keyboard focus. Main thread.
class MenuFace : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        DynamicColor fill;
        std::optional<DynamicColor> border;
        DynamicColor ink;
        QFont font;
        qreal radius = 6; // negative: a capsule
        int padX = 8;
        int padY = 4;
        int spacing = 7;
        qreal dot = 9;     // the dot's diameter when a dot is shown
        qreal chevron = 9; // 0: no chevrons
        int minHeight = 0;
    };

    MenuFace(const QString &text, const Look &look, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const { return m_text; }
    // The dot's colour; none draws no dot, an invalid colour the platform's grey.
    void setDot(const std::optional<QColor> &dot);
    [[nodiscard]] std::optional<QColor> dot() const { return m_dot; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Look m_look;
    std::optional<QColor> m_dot;
};

} // namespace tessel::calendar
