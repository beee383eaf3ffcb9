#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel::FailureRecords {

// One kind of failure, possibly seen many times: `ts` is the first report of the kind still pending.
struct Entry
{
    QString ts;
    QString event;
    QString feature;
    std::optional<QString> account_kind;
    int count = 1;
    QString code;

    // Same event, feature, account kind (both absent, or equal) and code; `ts` and `count` do not count.
    [[nodiscard]] bool sameKind(const Entry &other) const
    {
        return event == other.event && feature == other.feature && account_kind == other.account_kind &&
               code == other.code;
    }
    friend bool operator==(const Entry &, const Entry &) = default;
};

// One journey step reached: when first, and by which feature (none for "opened" and "signed_in").
struct Stamp
{
    QString ts;
    std::optional<QString> feature;
    friend bool operator==(const Stamp &, const Stamp &) = default;
};

// Everything the failure records keep until the account service has taken it, as "records.json" holds
// it. A plain value: the records' worker owns the one live copy and changes it through these functions.
struct State
{
    static constexpr int maxPending = 50;
    static constexpr int maxCount = 10000;

    QList<Entry> pending;            // oldest first, at most `maxPending`
    QMap<QString, Stamp> journey;    // by step name
    QStringList journeySent;         // sorted, no repeats
    std::optional<QString> uploadID; // the batch being offered
    QString sentDay;                 // the UTC day `sentToday` belongs to, "yyyy-MM-dd"
    int sentToday = 0;               // batches taken or refused on `sentDay`

    // Merges into the first pending entry of the same kind (count capped, its `ts` kept), or appends
    // and drops the oldest beyond `maxPending`; the first failure also stamps "first_action".
    void merge(const Entry &entry);
    // Stamps `step` unless it is stamped already; answers whether it was new.
    bool stamp(const QString &step, const Stamp &stamp);
    // The steps not yet taken by the service, sorted by name.
    [[nodiscard]] QList<QPair<QString, Stamp>> unsentSteps() const;
    // The service took or refused a batch: subtracts what was sent from the pending entries (a count
    // that grew meanwhile keeps the difference), marks the steps sent and counts the batch for the day.
    void settle(const QList<Entry> &sent, const QStringList &steps);

    // Compact JSON as the store file holds it.
    [[nodiscard]] QByteArray toJson() const;
    // None when a required key is missing or of the wrong type: the whole file is then unusable.
    [[nodiscard]] static std::optional<State> fromJson(const QByteArray &bytes);

    friend bool operator==(const State &, const State &) = default;
};

} // namespace tessel::FailureRecords
