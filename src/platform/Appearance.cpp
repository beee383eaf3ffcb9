#include "platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QPalette>

namespace tessel {

namespace {
constexpr int appearancePortalTimeoutMs = 250;
const char *const appearancePortalService = "org.freedesktop.portal.Desktop";
const char *const appearancePortalPath = "/org/freedesktop/portal/desktop";
const char *const appearancePortalInterface = "org.freedesktop.portal.Settings";

// 1 prefers dark, 2 prefers light, 0 or anything else: no preference.
std::optional<bool> appearanceSchemeToDark(const QVariant &value)
{
    QVariant inner = value;
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}
} // namespace

Appearance &Appearance::shared()
{
    static Appearance appearance;
    return appearance;
}

Appearance::Appearance() = default;

void Appearance::readPortal()
{
    if (m_portalRead)
        return;
    m_portalRead = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(appearancePortalService),
                                                       QString::fromLatin1(appearancePortalPath),
                                                       QString::fromLatin1(appearancePortalInterface),
                                                       QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, appearancePortalTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_portal = appearanceSchemeToDark(reply.arguments().constFirst());
    bus.connect(QString::fromLatin1(appearancePortalService), QString::fromLatin1(appearancePortalPath),
                QString::fromLatin1(appearancePortalInterface), QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void Appearance::portalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
        return;
    const auto dark = appearanceSchemeToDark(value.variant());
    if (dark == m_portal)
        return;
    m_portal = dark;
    emit changed();
}

std::optional<bool> Appearance::portalPrefersDark()
{
    Appearance &self = shared();
    self.readPortal();
    return self.m_portal;
}

bool Appearance::isDark()
{
    Appearance &self = shared();
    if (self.m_override)
        return *self.m_override;
    if (const auto portal = portalPrefersDark())
        return *portal;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void Appearance::setOverride(std::optional<bool> dark)
{
    Appearance &self = shared();
    if (self.m_override == dark)
        return;
    self.m_override = dark;
    emit self.changed();
}

} // namespace tessel
