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
// Called once by the program's entry after `configure`: opens the account gate and allows the session
// vault. A demo run keeps both shut, and the calendar window's session too (`HandledSync::shut`), so
// it shows the demo data and sends nothing to the account service or the product's web service from
// either face: no keyring hand-off, no renewal, no sign-in, no invitations.
void open(bool demo);
// Configures exactly as the launch path does and answers the problems found, empty when sound. With
// `forceFail` the product check expects "decoy", so a sound build answers exactly that sentence.
[[nodiscard]] QStringList selftest(bool forceFail);
} // namespace AccountDoor

} // namespace tessel::menubar
