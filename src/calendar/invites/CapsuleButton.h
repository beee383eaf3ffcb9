#pragma once

#include "calendar/invites/InvitePaint.h"
#include "platform/DynamicColor.h"

#include <QAbstractButton>

#include <optional>

namespace tessel::calendar {

// The invitation views' capsule button: a fill, an optional 1-pixel border drawn inside the capsule,
// an optional symbol before the text, and a least height. The capsule is the whole tap area. Text
// that does not fit shrinks to 0.8 of its size before it is elided. Main thread.
class CapsuleButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        DynamicColor fill;
        DynamicColor ink;
        std::optional<DynamicColor> border;
        InvitePaint::Style style = InvitePaint::Style::subheadline;
        QFont::Weight weight = QFont::DemiBold;
        int minHeight = 44;
        int sidePadding = 14;
    };

    CapsuleButton(const QString &text, const QString &symbol, const Look &look, QWidget *parent = nullptr);

    [[nodiscard]] const Look &look() const { return m_look; }
    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    Look m_look;
};

} // namespace tessel::calendar
