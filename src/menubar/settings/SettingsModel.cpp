/*
 * Each setter stores a differing value, then signals; an equal one emits nothing.
 */
#include "menubar/settings/SettingsModel.h"

namespace tessel::menubar {

SettingsModel::SettingsModel(QObject *parent) : QObject(parent) {}

void SettingsModel::setTab(SettingsTab tab)
{
    if (m_tab == tab) return;
    // Stored before emitting, because SettingsRoot's buildPage reads tab() back.
    m_tab = tab;
    emit tabChanged(tab);
}

void SettingsModel::setImportNote(const std::optional<QString> &note)
{
    if (m_importNote == note) return;
    m_importNote = note;
    emit importNoteChanged();
}

} // namespace tessel::menubar
