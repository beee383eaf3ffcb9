#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

#include <optional>

namespace tessel::calendar {

// One weather symbol in a box of its own: in its weather look (`WeatherStyle::draw`), in its own
// colours, or tinted in a theme role. Resolved against its palette at each paint; hidden from
// accessibility. Main thread.
class WeatherGlyph : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { weather, colour, tinted };

    WeatherGlyph(const QString &symbol, qreal size, Mode mode, QWidget *parent = nullptr);
    // Tinted in `role`.
    WeatherGlyph(const QString &symbol, qreal size, const DynamicColor &role, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] Mode mode() const { return m_mode; }
    // The box: `size` square unless set.
    void setBox(const QSize &box);
    [[nodiscard]] QSize sizeHint() const override { return m_box; }
    [[nodiscard]] QSize minimumSizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    Mode m_mode;
    std::optional<DynamicColor> m_role;
    QSize m_box;
};

} // namespace tessel::calendar
