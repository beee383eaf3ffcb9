#pragma once

#include "platform/DynamicColor.h"

#include <QAbstractButton>

#include <optional>

namespace tessel::calendar {

// A round symbol button of the Ask-AI sheet (close, send): the symbol centred in a circle of one
// colour role, with an optional 1-point border inside; the circle is the hit area, no system chrome.
class AskRoundButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Face
    {
        DynamicColor fill;
        std::optional<DynamicColor> border;
        DynamicColor symbol;
        friend bool operator==(const Face &, const Face &) = default;
    };
    AskRoundButton(const QString &symbol, int diameter, qreal symbolSize, QWidget *parent = nullptr);

    void setFace(const Face &face);
    [[nodiscard]] const Face &face() const { return m_face; }
    [[nodiscard]] QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;

private:
    QString m_symbol;
    int m_diameter;
    qreal m_symbolSize;
    Face m_face;
};

} // namespace tessel::calendar
