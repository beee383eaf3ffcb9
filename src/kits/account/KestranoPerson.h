#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessel {

class Defaults;

// Decides whether a session handed over from the shared keyring belongs to the person who was signed
// in on this computer before: by person id when one is remembered, else by address, asking the hub for
// the account's verified addresses only when nothing else decides. Pure functions apart from the
// hold-off records in the user defaults; safe from any thread. The asynchronous ones answer on the
// main thread.
namespace KestranoPerson {
enum class Verdict { same, different, unknown };
[[nodiscard]] QString name(Verdict verdict);

inline constexpr int maxTokenBytes = 8192;
inline constexpr double holdOffSeconds = 21600;

[[nodiscard]] std::optional<QJsonObject> claims(const QString &token);
[[nodiscard]] std::optional<QString> cid(const QString &token);
[[nodiscard]] QHash<QString, QString> handoffFields(std::optional<QString> previousCid,
                                                    std::optional<QString> previousEmail);
[[nodiscard]] Verdict compare(std::optional<QString> previousCid, std::optional<QString> previousEmail,
                              const QString &handedToken, std::optional<QString> handedEmail,
                              std::optional<QStringList> doorways);

using AddressList = std::function<void(const QString &hubBase, const QString &accountToken,
                                       std::function<void(std::optional<QStringList>)> done)>;
void samePerson(std::optional<QString> previousCid, std::optional<QString> previousEmail,
                const QString &handedToken, std::optional<QString> handedEmail, const QString &hubBase,
                std::optional<Verdict> hub, std::function<void(Verdict)> done, AddressList addressList = {});
void doorways(const QString &hubBase, const QString &accountToken,
              std::function<void(std::optional<QStringList>)> done);
[[nodiscard]] std::optional<QStringList> parseDoorways(const QByteArray &body);
[[nodiscard]] std::optional<Verdict> hubVerdict(int status, const std::optional<QJsonObject> &body);
[[nodiscard]] std::optional<Verdict> settle(std::optional<Verdict> hub, Verdict local, bool personRemembered);
[[nodiscard]] QString rememberedKey(std::optional<QString> previousCid, std::optional<QString> previousEmail);
void holdOff(const QString &key, const QDateTime &now, Defaults &defaults);
[[nodiscard]] bool isHeldOff(const QString &key, const QDateTime &now, Defaults &defaults);
void clearHoldOff(const QString &key, Defaults &defaults);
// The functions the self-test judges; a test hands in a decoy to prove the self-test catches it.
struct SelftestSubject
{
    std::function<std::optional<QString>(const QString &)> cid;
    std::function<Verdict(std::optional<QString>, std::optional<QString>, const QString &,
                          std::optional<QString>, std::optional<QStringList>)>
        compare;
    std::function<std::optional<QStringList>(const QByteArray &)> parseDoorways;
    std::function<std::optional<Verdict>(int, const std::optional<QJsonObject> &)> hubVerdict;
};
[[nodiscard]] SelftestSubject realSubject();
[[nodiscard]] QStringList selftest(const SelftestSubject &subject = realSubject());
} // namespace KestranoPerson

} // namespace tessel
