#pragma once

#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"

#include <QPointer>
#include <QWidget>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class ActionPill;
class HomeButton;
class HomeState;

// The portrait layout's bottom bar, laid over the foot of the agenda: the "Now" capsule (while the
// agenda's now line is out of sight), above a row of the view menu, the set picker and the action
// pill (on a short view in that row's middle where it fits), all on a 150-point fade of the ground
// colour (100 points on a short view). Only the capsule and the row take clicks: the
// fade lets them through to the list beneath. The capsule scales from its centre and fades as it
// comes and goes, with the home view's spring. Owned by the portrait layout; main thread.
class BottomBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fadeHeight = 150;
    // A short view's fade: the row and a little gradient above it, so the agenda shows more.
    static constexpr int shortFadeHeight = 100;
    static constexpr int sidePadding = 16;
    static constexpr int bottomPadding = 6;
    static constexpr int spacing = 10;
    static constexpr const char *nowLabel = "Back to now";
    // The share of the fade's height, from its top, that still lets the list beneath show.
    static constexpr double fadeClearShare = 0.3;

    explicit BottomBar(HomeState &state, QWidget *parent = nullptr);
    ~BottomBar() override;

    [[nodiscard]] HomeButton *nowCapsule() const { return m_now; }
    // Whether the capsule is shown (or on its way in).
    [[nodiscard]] bool nowShown() const { return m_nowShown; }
    [[nodiscard]] ActionPill *pill() const { return m_pill; }
    [[nodiscard]] SetPicker *setPicker() const { return m_sets; }
    [[nodiscard]] ViewMenu *viewMenu() const { return m_view; }
    // The fade beneath the bar (a sibling: the bar's mask would clip it).
    [[nodiscard]] QWidget *fade() const { return m_fade; }
    // Where, in the parent's coordinates, the bar starts to hide what lies under it: the fade's solid
    // part, or the top of the row or of the capsule where that is higher.
    [[nodiscard]] int coverTop() const;
    // How far up from its foot the bar hides what lies under it with the capsule away: the fade's solid
    // part or the row, whichever reaches higher. Known from the bar's making on, before it is placed.
    [[nodiscard]] int rowCover() const;

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followNow(bool animate);
    void relayout();
    void makeMenus();
    void placeFade();

    HomeState &m_state;
    HomeButton *m_now;
    QPointer<ViewMenu> m_view;
    QPointer<SetPicker> m_sets;
    ActionPill *m_pill;
    QPointer<QWidget> m_fade;
    Spring *m_nowSpring;
    bool m_nowShown = false;
    double m_nowScale = 0; // 0 hidden … 1 shown
    qsizetype m_menuSets = -1;
};

} // namespace tessel::calendar
