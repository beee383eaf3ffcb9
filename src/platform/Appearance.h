#pragma once

#include <QObject>

#include <QDBusVariant>

#include <optional>

namespace tessel {

// Whether the desktop wants dark windows: the one appearance source that both faces resolve their
// light and dark colours from when they paint. In order: a test override, the desktop portal's colour
// scheme ("org.freedesktop.appearance" "color-scheme": 1 dark, 2 light, 0 no preference), then the
// lightness of the application palette's window colour. The portal is asked once (briefly) on first
// use and followed through its change signal. Main thread.
class Appearance : public QObject
{
    Q_OBJECT
public:
    static Appearance &shared();

    [[nodiscard]] static bool isDark();
    // Forces light (false) or dark (true) until cleared with none; tests and screenshot runs use it.
    static void setOverride(std::optional<bool> dark);
    [[nodiscard]] static std::optional<bool> portalPrefersDark();

signals:
    // The answer of isDark() may have changed.
    void changed();

private:
    Appearance();
    void readPortal();
private slots:
    void portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    std::optional<bool> m_override;
    std::optional<bool> m_portal;
    bool m_portalRead = false;
};

} // namespace tessel
