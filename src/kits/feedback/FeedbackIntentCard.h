#pragma once

#include "kits/feedback/FeedbackIntent.h"

#include <QAbstractButton>

namespace tessel {

// One card of the composer's intent picker: the intent's symbol in a 40-point circle over its short
// label, on a rounded box. The selected card fills its circle with the accent and rings the box with
// it; the others are quiet. Its accessible name is the intent's label. Main thread.
class FeedbackIntentCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FeedbackIntentCard(FeedbackIntent intent, QWidget *parent = nullptr);

    [[nodiscard]] FeedbackIntent intent() const { return m_intent; }
    void setSelected(bool selected);
    [[nodiscard]] bool selected() const { return m_selected; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int circle = 40;
    static constexpr int spacing = 7;
    static constexpr int padding = 12;
    static constexpr double radius = 14;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont labelFont() const;

    FeedbackIntent m_intent;
    bool m_selected = false;
};

} // namespace tessel
