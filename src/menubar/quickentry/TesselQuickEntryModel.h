#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

namespace tessel::menubar {

// The small shared state through which the quick-entry window's controller and its content talk,
// and the shortcut vocabulary other views read: the stored choice, its registration status and the
// chords' names. One process-wide instance on the main thread, made on first use.
class TesselQuickEntryModel : public QObject
{
    Q_OBJECT
public:
    // "ctrl-opt-space", "ctrl-opt-cmd-space", "opt-cmd-n" or "off".
    static constexpr const char *hotkeyKey = "quickEntry.hotkey";
    static constexpr const char *defaultHotkey = "ctrl-opt-space";
    // Where the shortcut's registration writes its outcome: "ready", "off", a text beginning "taken",
    // or "unavailable: …" without an X11 session.
    static constexpr const char *statusKey = "quickEntry.status";
    // Whether a registration status says this session has no global shortcuts at all.
    [[nodiscard]] static bool unavailable(const QString &status);

    static TesselQuickEntryModel &shared();

    // The shortcut choices in order, as (stored value, label): the three chords, then "Off".
    [[nodiscard]] static const QList<QPair<QString, QString>> &choices();
    // The keys the global grab takes, in the settings' form: "Ctrl+Alt+Space", "Ctrl+Alt+Shift+Space",
    // "Ctrl+Alt+N" (chords desktops leave free); empty for "off" and anything else.
    [[nodiscard]] static QString symbols(const QString &choice);

    // How many times the window opened in this process; whether an event was added since the last
    // opening. Setting either to the value it holds tells nobody.
    [[nodiscard]] int opens() const { return m_opens; }
    [[nodiscard]] bool added() const { return m_added; }
    void setOpens(int opens);
    void setAdded(bool added);
    // Called by the window's controller each time it shows the window, before showing it.
    void willOpen();

    // Hides the window; set by the controller when it builds the window.
    std::function<void()> close;

signals:
    void opensChanged();
    void addedChanged();

private:
    TesselQuickEntryModel() = default;
    int m_opens = 0;
    bool m_added = false;
};

} // namespace tessel::menubar
