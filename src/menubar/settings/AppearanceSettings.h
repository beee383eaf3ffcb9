#pragma once

#include <QWidget>

namespace tessel::menubar {

// The settings window's Appearance page. A least stand-in until the page is built: an empty page.
class AppearanceSettings : public QWidget
{
    Q_OBJECT
public:
    explicit AppearanceSettings(QWidget *parent = nullptr);
};

} // namespace tessel::menubar
