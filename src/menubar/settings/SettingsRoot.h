#pragma once

#include "menubar/settings/SettingsTab.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tessel::calendar {
class Notice;
}

namespace tessel::menubar {

class NoticeRow;
class SettingsModel;
class SettingsTabButton;

// The settings window's content: the bar of eight tab buttons, a hairline, and a scrolling column
// that holds the selected tab's page. It applies the stored theme ("theme.id"), font design
// ("theme.type") and appearance ("appearance": exactly "light" or "dark" gives this window that
// scheme, anything else follows the desktop) to itself alone, through its palette, and builds the
// page afresh whenever the tab, the theme, the design or the scheme changes. Ctrl+1 to Ctrl+8 select
// the tabs, Ctrl+Tab and Ctrl+Shift+Tab step through them. It observes the model and those keys, and
// on the Alerts tab whether alerts are on and the account signed in, which the turn-on card follows
// in place. A notice of its own shows in a row of its own, under the page (above it when the foot of
// the page's view holds the control in hand), the page staying where it is on screen: that a setting
// could not be saved, and none of the calendar window's notices. Main thread; owned by its window (or
// a test).
class SettingsRoot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minWidth = 680;
    static constexpr int minHeight = 520;
    static constexpr int columnMaxWidth = 640;
    static constexpr int columnInsetX = 32;
    static constexpr int columnInsetY = 24;
    static constexpr int columnGap = 22;

    explicit SettingsRoot(SettingsModel &model, QWidget *parent = nullptr);

    [[nodiscard]] SettingsModel &model() const { return m_model; }
    // The holder of what the selected tab shows (its page, or for Alerts and Updates their views),
    // made anew at every build.
    [[nodiscard]] QWidget *page() const { return m_page; }
    // The column the page sits in (at most 640 wide with its insets, centred).
    [[nodiscard]] QWidget *column() const { return m_column; }
    [[nodiscard]] QWidget *tabBar() const { return m_bar; }
    [[nodiscard]] SettingsTabButton *tabButton(SettingsTab tab) const
    {
        return m_buttons.value(SettingsTabs::position(tab) - 1);
    }
    [[nodiscard]] QScrollArea *scroller() const { return m_scroll; }
    // The notice drawn at its foot.
    [[nodiscard]] calendar::Notice &notice() const { return *m_notice; }
    // The scheme the content shows: dark or not.
    [[nodiscard]] bool dark() const { return m_dark; }
    // How many times a page was built.
    [[nodiscard]] int pageBuilds() const { return m_pageBuilds; }
    // Lets the minimum size shrink to fit a small screen (the page then scrolls): at most
    // `room`, never more than 680 by 520.
    void fitMinimumTo(const QSize &room);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void step(int by);
    // Gives the notice's row the height it now takes, from the page's view: at the foot, or above the
    // page when the foot holds the control the pointer or the keyboard is on. The page stays where it
    // is on the screen.
    void fitNoticeRow();
    void placeNoticeRow(bool above);
    // Whether the pointer, or the focused control of the page, lies in `strip` of the page's view.
    [[nodiscard]] bool holdsControlInHand(const QRect &strip) const;
    void defaultsChanged(const QString &key);
    void applyLook();
    // Builds the page of the selected tab: a new tab opens at its top, the same tab built again in a
    // new look stays where it was scrolled to.
    enum class Place { top, kept };
    void buildPage(Place place = Place::top);
    void addViews(SettingsTab tab, QWidget *page, QVBoxLayout *column);
    void selectTab(SettingsTab tab);

    SettingsModel &m_model;
    calendar::Notice *m_notice = nullptr; // a child, made before the toast that draws it
    NoticeRow *m_noticeRow = nullptr;
    int m_noticeHeight = 0; // the row's height the page last made room for
    bool m_noticeAbove = false;
    QWidget *m_bar = nullptr;
    QList<SettingsTabButton *> m_buttons; // in bar order
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QPointer<QWidget> m_page;
    QString m_themeID;
    QString m_typeID;
    QString m_appearance;
    bool m_dark = false;
    int m_pageBuilds = 0;
};

} // namespace tessel::menubar
