#pragma once

#include "platform/DynamicColor.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

class QLabel;

namespace tessel {

// Facts about the machine the program runs on, for texts and wire fields.
namespace Platform {
// Every text that would say "this Mac" says "this computer".
inline constexpr const char *deviceWord = "computer";
// The calendar window's layouts were drawn for a desktop, a phone and a tablet; this is always the
// desktop: the desktop's branches are taken and the phone's never.
[[nodiscard]] inline constexpr bool isMac()
{
    return true;
}
[[nodiscard]] inline constexpr bool isPhone()
{
    return false;
}
// Wire fields that name the platform ("platform", "X-Platform", "os").
inline constexpr const char *wirePlatform = "linux";
// The OS name and version from /etc/os-release ("Debian GNU/Linux 12 (bookworm)"), else the kernel's.
[[nodiscard]] QString osName();
[[nodiscard]] QString osVersion();
// "<name> <version>" in one line, for diagnostics and reports.
[[nodiscard]] QString osLine();

// An opaque colour from 0xRRGGBB; the high byte is ignored.
[[nodiscard]] QColor rgb(quint32 hex);
// A light and dark pair, resolved at paint time (see DynamicColor).
[[nodiscard]] inline DynamicColor dynamic(quint32 light, quint32 dark)
{
    return {light & 0xFFFFFFu, dark & 0xFFFFFFu, 1.0};
}

// Where calendar access is granted on this system: the calendar root folder, whose permissions
// decide whether the calendars can be read. Opening it shows it in the file manager.
[[nodiscard]] QUrl privacySettingsUrl();
// What opening the settings shows: the root when it exists, else the program's data folder (the root
// is never created here, since its existence is what grants access).
[[nodiscard]] QUrl privacySettingsTarget();
void openPrivacySettings();
// Puts plain text on the clipboard, replacing what was there.
void copy(const QString &text);
// Speaks a short text to assistive technology: it goes into the live status label that the
// window registered, which raises an accessibility alert. Without a label nothing is shown.
void announce(const QString &text);
// The label that announcements go into: the calendar window registers its own when it is made and
// clears it when it goes (only while it is still the one registered). A deleted label reads as none.
void setAnnouncementLabel(QLabel *label);
[[nodiscard]] QLabel *announcementLabel();
} // namespace Platform

} // namespace tessel
