#pragma once

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace tessel {

// Whether the desktop is light or dark, from one place: the freedesktop colour-scheme setting of the
// settings portal when a portal answers, else the lightness of the application palette's window
// colour. An override (screenshots, tests) wins over both while it is set.
//
// One shared instance on the main thread, made on first use and kept for the process. It asks the
// portal once, on a worker (the main thread never waits on the session bus), and follows the portal's
// change signal; `changed` is emitted only when the answer of `isDark()` really changes through the
// portal or the override.
class Appearance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
public:
    static Appearance &shared();

    [[nodiscard]] bool isDark() const;
    // The scheme of a window that applies a stored choice to itself alone: exactly "dark" or "light"
    // gives that scheme, anything else ("system", empty, another text) the desktop's.
    [[nodiscard]] bool isDark(const QString &choice) const;
    // The scheme a widget shows: the window colour of its nearest ancestor (itself included) that
    // set its own palette with a window colour, such as a window applying its own light or dark
    // choice; the desktop's when none did.
    [[nodiscard]] bool isDarkFor(const QWidget *widget) const;
    // "dark" or "light": the appearance's name, as change keys carry it.
    [[nodiscard]] QString name() const { return isDark() ? QStringLiteral("dark") : QStringLiteral("light"); }
    // The primary text colour of the appearance: the palette's window text when it suits the
    // appearance, else opaque black (light) or white (dark).
    [[nodiscard]] QColor labelColor() const;

    void setOverride(std::optional<bool> dark);
    [[nodiscard]] std::optional<bool> override() const { return m_override; }

    // Holds an appearance for the life of the object and restores the previous override after.
    class Scope
    {
    public:
        explicit Scope(bool dark);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::optional<bool> m_previous;
    };

signals:
    void changed();

private slots:
    void onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    Appearance();
    void askPortal();
    void setPortalScheme(std::optional<bool> dark);
    [[nodiscard]] bool paletteIsDark() const;

    std::optional<bool> m_override;
    std::optional<bool> m_portal;
};

} // namespace tessel
