#pragma once

#include "calendar/understanding/TravelMode.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace tessel::calendar {

// The small ringed badge of a travel kind, tinted with the event's colour. The least of it until
// event understanding is built: a ring around the kind's initial. Owned by the block that shows it;
// main thread.
class TravelBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 14;

    TravelBadge(TravelMode::Kind kind, const std::optional<QString> &provider, const QColor &tint,
                QWidget *parent = nullptr);

    [[nodiscard]] TravelMode::Kind kind() const { return m_kind; }
    [[nodiscard]] std::optional<QString> provider() const { return m_provider; }
    [[nodiscard]] QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TravelMode::Kind m_kind;
    std::optional<QString> m_provider;
    QColor m_tint;
};

} // namespace tessel::calendar
