#pragma once

#include "menubar/quickentry/QuickEntryWindow.h"
#include "menubar/quickentry/TesselQuickEntryView.h"

#include <QObject>
#include <QPointer>
#include <QRect>

namespace tessel::menubar {

// The quick-entry window's controller: builds the floating window once, on the first `show()`, and
// afterwards only shows and hides it. Each showing tells the model, counts "quickentry.open", and
// places the window on the screen under the pointer: centred across that screen's available area,
// its top 22 % of the area's height below the area's top. While shown the window keeps its top edge
// as its content grows or shrinks; a drag moves that top edge. One shared object on the main thread,
// made on first use; the global shortcut and the menu bar panel's row open it.
class QuickEntry : public QObject
{
    Q_OBJECT
public:
    static constexpr double topShare = 0.22;
    static QuickEntry &shared();

    void show();
    // Hides the window when it is shown, else shows it.
    void toggle();
    void hide();
    [[nodiscard]] bool isVisible() const;
    [[nodiscard]] int shows() const { return m_shows; }
    // The window and its content; null before the first showing.
    [[nodiscard]] QuickEntryWindow *window() const { return m_window; }
    [[nodiscard]] TesselQuickEntryView *view() const { return m_view; }
    // The area a showing places the window in: the available area of the screen under the pointer,
    // else of the primary screen, else (0, 0, 1440, 900).
    [[nodiscard]] static QRect placeArea();

signals:
    void shown();

private:
    QuickEntry() = default;
    void make();
    void takeKeyboard();
    void followGeometry(bool resized);

    QPointer<QuickEntryWindow> m_window;
    QPointer<TesselQuickEntryView> m_view;
    int m_top = 0;
    bool m_settling = false;
    int m_shows = 0;
};

} // namespace tessel::menubar
