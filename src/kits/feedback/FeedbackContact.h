#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

class Defaults;

// The e-mail address a report offers for a reply: the one set in this run, else the first usable
// address among the user-defaults keys where the account client and the hub itself leave one.
// There is no cloud key-value store on this system, so the search starts at the defaults and a
// remembered address goes to the defaults only. Any thread; the assigned address sits behind a lock.
namespace FeedbackContact {
inline constexpr const char *rememberedContactKey = "feedback.contact.email";
// Where other parts of the maker's software leave the signed-in address, in the order they are tried
// (the account client writes the first).
[[nodiscard]] QStringList contactEmailDefaultsKeys();

// Trimmed of white space and line breaks, it holds "@" and "." and no blank, and does not begin with "@".
[[nodiscard]] bool usable(const QString &address);

// The first usable address under `keys` (by default the remembered key, then the account keys),
// trimmed; empty when none is.
[[nodiscard]] QString resolveContactEmail(const Defaults &defaults,
                                          const std::optional<QStringList> &keys = std::nullopt);

// The assigned address when it is not empty, else what the standard defaults resolve to.
[[nodiscard]] QString contactEmail();
// Sets this run's address unchanged; an empty text makes `contactEmail` resolve again.
void setContactEmail(const QString &address);

// Writes a usable address (trimmed) under the remembered key and makes it this run's address;
// anything else changes nothing.
void rememberContact(const QString &address);
} // namespace FeedbackContact

} // namespace tessel
