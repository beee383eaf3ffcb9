#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

namespace tessel {

// The rewards programme's one line ("settings_line") in the caption size, as plain text, wrapping.
// Made and shown on the main thread by the view that holds it. It reads the copy again whenever it is
// shown and whenever the stored copy changes, and follows light and dark; its ink is the primary text
// colour at 75 % unless the holder sets one.
class FeedbackRewardLine : public QLabel
{
    Q_OBJECT
public:
    explicit FeedbackRewardLine(QWidget *parent = nullptr);
    explicit FeedbackRewardLine(const QColor &ink, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<QColor> ink() const { return m_ink; }
    // None: the primary text colour at 75 %.
    void setInk(const std::optional<QColor> &ink);
    // The colour the text is drawn in now.
    [[nodiscard]] QColor resolvedInk() const;

    static constexpr double defaultInkOpacity = 0.75;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void applyInk();

    std::optional<QColor> m_ink;
};

} // namespace tessel
