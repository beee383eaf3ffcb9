#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace tessel {

class FeedbackBannerView;
class FeedbackFirstMouseHost;
class Spring;

// The banner's window and where it goes. The panel is a frameless, see-through tool window titled
// "Vellan Feedback" that never takes the keyboard and shows without activating, so a click on it acts
// at once while another program is in front; it is made on the first `show()` and kept (remade only
// when its stacking level changes). It sits 6 px into the top of the window the person was looking at
// (the anchor: kept above it as its transient, re-placed when the anchor moves); in host mode on the
// owner's front window, floating; with neither, in the top right corner of the primary screen, above
// everything on every desktop. Each time it comes up it enters: the capsule slides down from above the
// panel's top while the window fades in, on a spring (response 0.32 s, damping 0.85); it leaves at
// once. Without a compositor the fade is not seen and the panel's shape follows the sliding capsule.
// Main thread.
class FeedbackBannerPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr int capsuleHeight = 54;
    static constexpr int shadowSide = 34;
    static constexpr int shadowTop = 12;
    static constexpr int shadowBottom = 42;
    static constexpr int panelHeight = shadowTop + capsuleHeight + shadowBottom;
    static constexpr int minimumCapsule = 280;
    static constexpr int maximumCapsule = 460;
    static constexpr int anchorInset = 6;
    static constexpr int cornerTop = 8;
    static constexpr int cornerRight = 12;
    static constexpr int hostInset = 34;
    static constexpr int minimumAnchorWidth = 280;
    static constexpr int minimumAnchorHeight = 120;
    static constexpr const char *title = "Vellan Feedback";
    // The entrance: from the capsule's bottom at the panel's top down to its place.
    static constexpr double entranceResponse = 0.32;
    static constexpr double entranceDamping = 0.85;
    static constexpr int entranceDistance = shadowTop + capsuleHeight;

    // Window levels: normal windows 0, stay-on-top and tool windows 3 (floating); popups, tool tips,
    // splashes and modal dialogs 4 or above; the banner without an anchor 25.
    enum Level { normalLevel = 0, floatingLevel = 3, modalLevel = 8, popupLevel = 101, statusBarLevel = 25 };

    static FeedbackBannerPanel &shared();

    void show();
    void hide();

    // The window the banner (and a report's picture) belongs to: the active window, then top-levels by
    // most recent activation, then the rest; the first visible one that is no banner, not the
    // composer's, at least 280 × 120 and below level 4. None without one.
    [[nodiscard]] static QWidget *anchorWindow();
    // Starts noting the order in which windows are activated (once).
    static void trackActivations();
    [[nodiscard]] static int windowLevel(const QWidget *window);
    [[nodiscard]] static bool isBanner(const QWidget *window);

    // Panel width over a reference width W: min(W − 24, 460) + 68 when W − 24 ≥ 280, else 348.
    [[nodiscard]] static int panelWidth(int referenceWidth);
    // Placements, y down: on an anchor (its frame and its client area), in the corner of a screen's free
    // area, on an owner window's frame.
    [[nodiscard]] static QRect anchoredFrame(const QRect &anchorFrame, const QRect &anchorClient);
    [[nodiscard]] static QRect cornerFrame(const QRect &available);
    [[nodiscard]] static QRect hostFrame(const QRect &ownerFrame);

    [[nodiscard]] QWidget *panel() const;
    [[nodiscard]] FeedbackBannerView *view() const { return m_view; }
    [[nodiscard]] QWidget *anchor() const { return m_anchor; }
    [[nodiscard]] int level() const { return m_level; }
    // The entrance is still moving.
    [[nodiscard]] bool entering() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FeedbackBannerPanel() = default;
    void ensurePanel(int level);
    void attach(QWidget *anchor);
    void detach();
    void place();
    void updateShape();
    void enter();
    void setEntrance(double drop);

    QPointer<FeedbackFirstMouseHost> m_panel;
    FeedbackBannerView *m_view = nullptr;
    QPointer<QWidget> m_anchor;
    int m_level = normalLevel;
    Spring *m_entrance = nullptr;
};

} // namespace tessel
