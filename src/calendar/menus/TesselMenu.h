#pragma once

#include "calendar/menus/CMItem.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessel::calendar {

class CMList;
class CMPopover;

// A menu of the calendar window: a label that stands in the window and, when clicked, opens a panel
// (`CMList` in a `CMPopover`) of its sections under it; a second click, a pick, Escape or a click
// outside closes it. While the label is on screen the keyed top-level rows are shortcuts of the
// window (claimed through its `ShortcutRegistry`, disabled rows not at all): a shortcut runs its row's
// action at once and leaves the panel as it is. Tab reaches the menu when `setKeyboardReachable` asks
// for it: Space or Down then opens the panel (the label draws the focus). Owned by the view
// that places it; main thread.
class TesselMenu : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
public:
    static constexpr int defaultWidth = 280;

    // Takes `label` as its child; `width` is the panel's; `qaID` is carried for whoever reads it.
    TesselMenu(const QList<CMItem::Section> &sections, QWidget *label, int width = defaultWidth,
               const std::optional<QString> &qaID = std::nullopt, QWidget *parent = nullptr);
    ~TesselMenu() override;

    [[nodiscard]] const QList<CMItem::Section> &sections() const { return m_sections; }
    // Replaces the rows (a checkmark that moved, say); an open panel shows them at its next opening,
    // and the keyed rows' shortcuts are claimed afresh.
    void setSections(const QList<CMItem::Section> &sections);
    // Lets Tab reach the menu and the keys open it.
    void setKeyboardReachable(bool on);
    [[nodiscard]] int panelWidth() const { return m_width; }
    [[nodiscard]] std::optional<QString> qaID() const { return m_qaID; }
    [[nodiscard]] QWidget *label() const { return m_label; }

    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The open panel's list and popup, or null.
    [[nodiscard]] CMList *list() const;
    [[nodiscard]] CMPopover *popover() const;
    // The key sequences this menu holds in its window.
    [[nodiscard]] QList<QKeySequence> claimed() const { return m_claimed; }

signals:
    void openChanged(bool open);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void claimShortcuts();

    QList<CMItem::Section> m_sections;
    QPointer<QWidget> m_label;
    int m_width;
    std::optional<QString> m_qaID;
    bool m_open = false;
    QPointer<CMPopover> m_popover;
    QPointer<QWidget> m_claimedIn;
    QList<QKeySequence> m_claimed;
    QElapsedTimer m_dismissedAt;
    bool m_pressed = false;
};

} // namespace tessel::calendar
