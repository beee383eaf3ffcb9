#pragma once

#include <QMenu>

namespace tessel {

// The update switches as a menu of six entries (the master switch, a separator, the four single
// switches), each ticked from the updater's switch. Choosing one writes the switch and rebuilds the
// whole menu, so the master item and the three it governs always agree. No item is disabled.
class RKUpdateSoftwareUpdateMenu : public QMenu
{
    Q_OBJECT
public:
    explicit RKUpdateSoftwareUpdateMenu(const QString &appName, QWidget *parent = nullptr);
    [[nodiscard]] QString appName() const { return m_appName; }
    // How many times a choice rebuilt the menu.
    [[nodiscard]] int tick() const { return m_tick; }

private:
    void rebuild();

    QString m_appName;
    int m_tick = 0;
};

} // namespace tessel
