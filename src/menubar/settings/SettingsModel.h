#pragma once

#include "menubar/settings/SettingsTab.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tessel::menubar {

// What the settings window shows: the selected tab and the Calendars page's note line. The window
// keeps its title equal to the tab's title; the Calendars page writes and shows the note. One model
// per settings window (and one per screenshot of the root); main thread.
class SettingsModel : public QObject
{
    Q_OBJECT
public:
    // On General, with no note.
    explicit SettingsModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsTab tab() const { return m_tab; }
    void setTab(SettingsTab tab);
    [[nodiscard]] std::optional<QString> importNote() const { return m_importNote; }
    void setImportNote(const std::optional<QString> &note);

signals:
    void tabChanged(tessel::menubar::SettingsTab tab);
    void importNoteChanged();

private:
    SettingsTab m_tab = SettingsTab::general;
    std::optional<QString> m_importNote;
};

} // namespace tessel::menubar
