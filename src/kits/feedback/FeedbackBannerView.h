#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessel {

class FeedbackSymbol;

// The banner's face: a dark capsule with the trigger's symbol in the accent, its title and the reward
// line, a "Tell us" capsule in the accent and a close cross, over a soft shadow. It reads the shared
// reporter and draws nothing while the reporter is idle; "Tell us" acts, the cross dismisses ("user").
// It fills the banner panel; the capsule sits inside the room the shadow needs. Main thread.
class FeedbackBannerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *subtitle = "Ideas we build and bugs we confirm earn $10.";
    // The capsule's fill and the reward line's ink (sRGB 0.1, 0.11, 0.145 and 0.659, 0.675, 0.722).
    [[nodiscard]] static QColor capsule();
    [[nodiscard]] static QColor subtitleInk();

    explicit FeedbackBannerView(QWidget *parent = nullptr);

    // The capsule's rectangle inside the view, raised by the entrance's drop.
    [[nodiscard]] QRect capsuleRect() const;
    // How far above its place the capsule and its contents are drawn (the entrance moves it to 0); the
    // view cuts what rises past its top.
    void setDrop(double drop);
    [[nodiscard]] double drop() const { return m_drop; }
    [[nodiscard]] QPushButton *tellUsButton() const { return m_tellUs; }
    [[nodiscard]] FeedbackSymbol *closeButton() const { return m_close; }
    [[nodiscard]] QString titleText() const;
    // The narrowest banner, a 280 capsule: the texts give way (cut with an ellipsis), never the panel.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void elide();

    QWidget *m_face = nullptr;
    FeedbackSymbol *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_tellUs = nullptr;
    FeedbackSymbol *m_close = nullptr;
    QString m_fullTitle;
    double m_drop = 0;
};

} // namespace tessel
