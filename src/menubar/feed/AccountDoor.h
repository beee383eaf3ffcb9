#pragma once

#include <QStringList>

namespace tessel::menubar {

// The application's configuration of the account kit: the product identifier and URL scheme given to
// it at launch, with the browser sign-in returning through the scheme, and the check of that
// configuration that the self-tests run behind "--selftest-account-door". Main thread.
namespace AccountDoor {
inline constexpr const char *product = "tesselcal";
inline constexpr const char *scheme = "tesselcalendar";
// The callback that the account hub's row for this product holds.
inline constexpr const char *hubCallback = "tesselcalendar://auth";

// Called once by the program's entry, before the account gate opens and the session vault is allowed.
void configure();
// Configures exactly as the launch path does and answers the problems found, empty when sound. With
// `forceFail` the product check expects "decoy", so a sound build answers exactly that sentence.
[[nodiscard]] QStringList selftest(bool forceFail);
} // namespace AccountDoor

} // namespace tessel::menubar
