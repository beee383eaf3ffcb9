#include "platform/Appearance.h"

#include "platform/DynamicColor.h"
#include "platform/WorkerPool.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tessel {

namespace {
constexpr const char *appearancePortalService = "org.freedesktop.portal.Desktop";
constexpr const char *appearancePortalPath = "/org/freedesktop/portal/desktop";
constexpr const char *appearancePortalInterface = "org.freedesktop.portal.Settings";
constexpr const char *appearanceGroup = "org.freedesktop.appearance";
constexpr const char *appearanceKey = "color-scheme";
// The portal's answer, on the worker that waits for it.
constexpr int appearancePortalReadMs = 2000;

// The portal's colour scheme: 1 prefers dark, 2 prefers light, 0 (or anything else) has no preference.
std::optional<bool> appearanceSchemeOf(const QVariant &value)
{
    QVariant v = value;
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == 1) return true;
    if (scheme == 2) return false;
    return std::nullopt;
}
} // namespace

Appearance &Appearance::shared()
{
    static Appearance *instance = new Appearance;
    return *instance;
}

Appearance::Appearance()
{
    askPortal();
}

void Appearance::askPortal()
{
    // The first themed paint makes this object. Reaching the session bus waits on it (the first
    // connection, the portal's answer), and a bus that stopped answering would hold that paint up: a
    // worker asks, and the answer comes back to this thread. Until then the palette decides.
    if (!QCoreApplication::instance()) return;
    WorkerPool::outside().start([this] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage read = QDBusMessage::createMethodCall(
            QString::fromLatin1(appearancePortalService), QString::fromLatin1(appearancePortalPath),
            QString::fromLatin1(appearancePortalInterface), QStringLiteral("Read"));
        read << QString::fromLatin1(appearanceGroup) << QString::fromLatin1(appearanceKey);
        const QDBusMessage reply = bus.call(read, QDBus::Block, appearancePortalReadMs);
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        std::optional<bool> dark;
        if (answered) dark = appearanceSchemeOf(reply.arguments().constFirst());
        QMetaObject::invokeMethod(
            this,
            [this, answered, dark] {
                // The worker connected the bus, so listening waits for nothing here. No sender is
                // named: naming one has the bus daemon asked who owns it, and that question waits.
                QDBusConnection::sessionBus().connect(
                    QString(), QString::fromLatin1(appearancePortalPath),
                    QString::fromLatin1(appearancePortalInterface), QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
                if (answered) setPortalScheme(dark);
            },
            Qt::QueuedConnection);
    });
}

void Appearance::onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == QLatin1String(appearanceGroup) && key == QLatin1String(appearanceKey))
        setPortalScheme(appearanceSchemeOf(value.variant()));
}

void Appearance::setPortalScheme(std::optional<bool> dark)
{
    const bool before = isDark();
    m_portal = dark;
    if (isDark() != before) emit changed();
}

bool Appearance::paletteIsDark() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool Appearance::isDark() const
{
    if (m_override) return *m_override;
    if (m_portal) return *m_portal;
    return paletteIsDark();
}

bool Appearance::isDark(const QString &choice) const
{
    if (choice == QLatin1String("dark")) return true;
    if (choice == QLatin1String("light")) return false;
    return isDark();
}

bool Appearance::isDarkFor(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_SetPalette) &&
            w->palette().isBrushSet(QPalette::Active, QPalette::Window))
            return DynamicColor::isDark(w->palette());
    }
    return isDark();
}

QColor Appearance::labelColor() const
{
    const bool dark = isDark();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
        if ((text.lightness() >= 128) == dark) return text;
    }
    return dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

void Appearance::setOverride(std::optional<bool> dark)
{
    const bool before = isDark();
    m_override = dark;
    if (isDark() != before) emit changed();
}

Appearance::Scope::Scope(bool dark) : m_previous(Appearance::shared().override())
{
    Appearance::shared().setOverride(dark);
}

Appearance::Scope::~Scope()
{
    Appearance::shared().setOverride(m_previous);
}

} // namespace tessel
