#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace tessel::menubar {

// A window of a meeting alert: the full-screen panel of one display, the centred card or the corner
// banner. Every one is made by `make`, one recipe: a frameless tool window that stays on top,
// sticky on every desktop, out of taskbars and pagers (the full-screen panel also bypasses the
// window manager and is opaque); the banner never takes the keyboard and is see-through around
// its content. Where no compositor runs, the see-through surround of the card and the banner would
// show black: the panel then takes the content's opaque shape as its window shape, and follows the
// compositor as it starts or stops. The declared level, collection behaviour, sharing type and non-activating
// mark are kept on the panel so that the self-tests and the window report read one description of the recipe.
//
// Owned by the alert controller while it shows; a panel that is ordered out is deleted. Main thread.
class AlertPanel : public QWidget
{
    Q_OBJECT
public:
    // The screen-saver level of the recipe, and the lower level of the corner banner.
    static constexpr int level = 1000;
    static constexpr int bannerLevel = 25;
    // Join every desktop (1), stationary (16), out of the window cycle (64), beside full-screen
    // windows (256).
    static constexpr unsigned behavior = 337;
    static constexpr unsigned behaviorCanJoinAllSpaces = 1;
    static constexpr unsigned behaviorStationary = 16;
    static constexpr unsigned behaviorIgnoresCycle = 64;
    static constexpr unsigned behaviorFullScreenAuxiliary = 256;

    // A new panel by the recipe, not shown. `banner` and `card` false: the full-screen panel.
    [[nodiscard]] static AlertPanel *make(const QRect &frame, bool banner, bool card = false);

    // Hands key presses to the alert's key handling; true means handled. Nothing at first.
    std::function<bool(QKeyEvent *)> onKey;

    [[nodiscard]] bool isBanner() const { return m_banner; }
    [[nodiscard]] bool isCard() const { return m_card; }
    [[nodiscard]] int windowLevel() const { return m_level; }
    void setWindowLevel(int level) { m_level = level; }
    [[nodiscard]] unsigned collectionBehavior() const { return m_behavior; }
    void setCollectionBehavior(unsigned bits) { m_behavior = bits; }
    // 0: left out of capture. Linux has no means to keep a window out of screen capture, so this is
    // what the recipe asks, not what the display server does.
    [[nodiscard]] unsigned sharingType() const { return 0; }
    [[nodiscard]] bool nonActivating() const { return true; }
    [[nodiscard]] bool restorable() const { return false; }
    [[nodiscard]] bool canTakeKeyboard() const { return !m_banner; }

    // The content view (the card or the banner), filling the panel.
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return m_content; }

    // The content's opaque shape (the card's ground, the banner's rounded body) in panel coordinates;
    // empty for the full-screen panel, which is opaque throughout.
    [[nodiscard]] QPainterPath opaqueShape() const;
    // Whether the window is cut to that shape now: a translucent panel without a compositor.
    [[nodiscard]] bool shaped() const { return !mask().isEmpty(); }

    // The name of the display the panel was made for; empty when none.
    [[nodiscard]] QString screenName() const { return m_screenName; }
    void setScreenName(const QString &name) { m_screenName = name; }

    // Shows the panel in front without taking the keyboard.
    void orderFront();
    // Gives the panel the keyboard (X11 input focus) and raises it.
    void makeKey();
    [[nodiscard]] bool isKey() const;
    // Hides the panel and deletes it once control returns to the event loop.
    void orderOut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AlertPanel(bool banner, bool card);
    // Cuts the window to the opaque shape without a compositor; lifts the cut with one.
    void updateShape();

    bool m_banner;
    bool m_card;
    int m_level = level;
    unsigned m_behavior = behavior;
    QPointer<QWidget> m_content;
    QString m_screenName;
};

} // namespace tessel::menubar
