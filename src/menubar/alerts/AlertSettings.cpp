/*
 * Gives typed access to four alert settings in the shared defaults store, with nothing cached in
 * between. Two of the flags go through a strict reader that accepts only a real boolean, while the
 * others use the store's own typed reads with a fallback.
 */
#include "menubar/alerts/AlertSettings.h"

#include "platform/Defaults.h"

#include <QVariant>

namespace tessel::menubar {

namespace {
const QString settingsMacOnKey = QStringLiteral("alertsOnThisMac");
const QString settingsQuietOnCallKey = QStringLiteral("quietOnCall");
const QString settingsZoomKey = QStringLiteral("openZoomInApp");
const QString settingsStyleKey = QStringLiteral("alertStyle");

// The stored object when it is a boolean, else the fallback.
bool settingsStrictBool(const QString &key, bool fallback)
{
    // The type is checked because QVariant would convert other values: a stored number 0 would
    // read as false. Here it is not a boolean, so `quietOnCall` answers its fallback, true.
    const QVariant value = Defaults::standard().value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}
} // namespace

bool AlertSettings::macOn()
{
    return Defaults::standard().boolOr(settingsMacOnKey, false);
}

void AlertSettings::setMacOn(bool on)
{
    Defaults::standard().setValue(settingsMacOnKey, on);
}

bool AlertSettings::quietOnCall()
{
    return settingsStrictBool(settingsQuietOnCallKey, true);
}

void AlertSettings::setQuietOnCall(bool on)
{
    Defaults::standard().setValue(settingsQuietOnCallKey, on);
}

bool AlertSettings::openZoomInApp()
{
    return settingsStrictBool(settingsZoomKey, true);
}

void AlertSettings::setOpenZoomInApp(bool on)
{
    Defaults::standard().setValue(settingsZoomKey, on);
}

QString AlertSettings::style()
{
    return Defaults::standard().stringOr(settingsStyleKey, QStringLiteral("card"));
}

void AlertSettings::setStyle(const QString &style)
{
    Defaults::standard().setValue(settingsStyleKey, style);
}

} // namespace tessel::menubar
