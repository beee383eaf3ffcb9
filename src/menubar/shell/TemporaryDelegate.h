#pragma once

#include <QObject>

#include <memory>

class QSystemTrayIcon;

namespace tessel::menubar {

// A small stand-in for the application delegate: shows the tray icon with a Quit menu, applies the
// once-only login default and reads the login status in the background. The full delegate, which
// starts every long-lived object in order, takes its place.
class TemporaryDelegate : public QObject
{
    Q_OBJECT
public:
    TemporaryDelegate();
    ~TemporaryDelegate() override;
    void applicationDidFinishLaunching();

private:
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

} // namespace tessel::menubar
