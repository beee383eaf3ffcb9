#pragma once

#include <QWidget>

namespace tessel::menubar {

class SettingsModel;

// The settings window's Calendars page, over the window's model (whose import note it writes and
// shows). A least stand-in until the page is built: an empty page.
class CalendarsSettings : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarsSettings(SettingsModel &model, QWidget *parent = nullptr);
    [[nodiscard]] SettingsModel &model() const { return m_model; }

private:
    SettingsModel &m_model;
};

} // namespace tessel::menubar
