#pragma once

#include "calendar/entry/QuickEntryPanel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace tessel::calendar {
class CalendarStore;
class NoticeToast;
} // namespace tessel::calendar

namespace tessel::menubar {

// The content of the floating quick-entry window: a header with the chosen shortcut's keys, the typed
// entry panel for today when calendar access allows it (else a line saying what to do), and the
// shared notice with its Undo after an add. 460 wide, as tall as its content. It keeps its own
// calendar store; each opening of the window (the model's `opens`) re-reads settings and access and
// starts the panel afresh. After an add the window stays 8 s (through the shell's delay seam) and
// then hides unless it was opened again. Main thread.
class TesselQuickEntryView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int viewWidth = 460;
    static constexpr int addedStayMs = 8000;
    static constexpr const char *heading = "New event";
    static constexpr const char *accessText =
        "Tessel Calendar needs access to your calendars first. Open Tessel Calendar to allow it.";

    explicit TesselQuickEntryView(QWidget *parent = nullptr);
    ~TesselQuickEntryView() override;

    [[nodiscard]] calendar::CalendarStore &store() const { return *m_store; }
    [[nodiscard]] calendar::QuickEntryPanel *panel() const { return m_panel; }
    [[nodiscard]] QString glyphs() const;
    [[nodiscard]] bool accessShown() const;
    [[nodiscard]] bool toastShown() const;
    // Whether the stored appearance makes the content dark.
    [[nodiscard]] bool dark() const;

    // The panel's close request: Escape, or the end of an add.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void restyle();
    void refreshToast();

    std::unique_ptr<calendar::CalendarStore> m_store;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_glyphs = nullptr;
    QLabel *m_access = nullptr;
    QPointer<calendar::QuickEntryPanel> m_panel;
    calendar::NoticeToast *m_toast = nullptr;
    QWidget *m_toastRoom = nullptr;
    bool m_justAdded = false;
    bool m_shownOnce = false;
};

} // namespace tessel::menubar
