#pragma once

#include <QWidget>

class QLabel;

namespace tessel {

class FeedbackProminentButton;
class FeedbackSymbol;

// The idea nudge's card: "Got an idea? It pays." over the rewards copy's settings line, a small
// "Share an idea" button and a quiet cross ("Not now"), on a rounded material with a hairline border.
// It only draws and reports the two buttons; `IdeaNudgeModifier` decides when it shows. Main thread.
class IdeaNudgeCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *headline = "Got an idea? It pays.";
    static constexpr double radius = 16;

    explicit IdeaNudgeCard(QWidget *parent = nullptr);

    [[nodiscard]] FeedbackProminentButton *shareButton() const { return m_share; }
    [[nodiscard]] FeedbackSymbol *notNowButton() const { return m_notNow; }
    [[nodiscard]] QString lineText() const;
    // Where the card is drawn from: 0 fully in place, 1 moved down out of sight and clear.
    void setOffstage(double fraction);

signals:
    void shareRequested();
    void notNowRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_headline = nullptr;
    QLabel *m_line = nullptr;
    FeedbackProminentButton *m_share = nullptr;
    FeedbackSymbol *m_notNow = nullptr;
    double m_offstage = 0;
};

} // namespace tessel
