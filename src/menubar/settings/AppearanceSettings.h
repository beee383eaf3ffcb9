#pragma once

#include "menubar/settings/PageContent.h"

#include <QWidget>

class QVBoxLayout;

namespace tessel::menubar {

class AppState;
class ThemeGrid;

// The settings window's Appearance page: the colour theme from a grid of swatches; light or dark, the
// sidebar, the typeface, the event style and the now line of the calendar window; and the tray item's
// face (clock, date page or mark), clock layout and format, the panel's layout, and the next
// meeting's countdown with its style and colour. Every control writes its one key of the standard
// defaults; a theme pick also makes the theme active, the tray choices redraw the tray clock, and
// some picks count a use. Each row's detail follows the stored value; the tray face's also follows
// whether Brimwell is installed and shows its clock, the answer kept by BrimwellState (asked afresh
// when the page is made, drawn when it comes). The clock format's preset is
// judged once, when the page is made: a stored format that matches no preset adds a "Yours" segment,
// which stays until a preset is picked. Built by the settings root each time its tab is shown. Main
// thread.
class AppearanceSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *iconDefault = "clock";
    static constexpr const char *barLayoutDefault = "stacked";
    static constexpr const char *panelKey = "menubar.panel";
    static constexpr const char *panelDefault = "timeline";
    static constexpr const char *appearanceDefault = "system";
    static constexpr const char *countdownStyleDefault = "twoLayers";
    static constexpr const char *countdownTintDefault = "gold";
    static constexpr const char *customPreset = "custom";

    explicit AppearanceSettings(QWidget *parent = nullptr);
    explicit AppearanceSettings(AppState &state, QWidget *parent = nullptr);

    // The clock format's preset id as judged when the page was made, or "custom".
    [[nodiscard]] QString clockPreset() const { return m_clockPreset; }
    [[nodiscard]] ThemeGrid *themeGrid() const { return m_grid; }
    // The first preset whose format is the stored one, else "custom".
    [[nodiscard]] static QString presetOfStoredFormat();

private:
    void rebuild();
    void addLook(QWidget *content, QVBoxLayout *column);
    void addMenuBar(QWidget *content, QVBoxLayout *column);
    void pickTheme(const QString &id);
    void pickClockFormat(const QString &id);

    AppState &m_state;
    PageContent m_page;
    QString m_clockPreset;
    ThemeGrid *m_grid = nullptr;
};

} // namespace tessel::menubar
