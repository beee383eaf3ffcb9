#pragma once

#include "platform/Keychain.h"

#include <QList>
#include <QMutex>

namespace tessel {

// A keychain held in memory: the store when no secret service runs, and the one unit tests install.
// It models access groups the way the Mac keychain does: an item added without a group lands in the
// application's default group, a query without a group matches items of any group, a query with one
// matches only that group. Safe from any thread.
class MemoryKeychain : public KeychainBackend
{
public:
    explicit MemoryKeychain(QString defaultGroup = {});

    KeychainResult read(const KeychainItem &item) override;
    KeychainResult add(const KeychainItem &item, const QByteArray &data, const QString &label) override;
    int update(const KeychainItem &item, const QByteArray &data) override;
    int remove(const KeychainItem &item) override;
    [[nodiscard]] bool persistent() const override { return false; }
    [[nodiscard]] QString name() const override { return QStringLiteral("memory"); }

    struct Stored
    {
        QString service;
        QString account;
        QString accessGroup;
        QString label;
        QByteArray data;
    };
    // Test views of the store.
    [[nodiscard]] QList<Stored> items() const;
    [[nodiscard]] std::optional<Stored> find(const QString &service, const QString &account) const;
    [[nodiscard]] int calls() const;
    // Every later call answers this status without touching the store (nothing: behave normally).
    void setFailure(std::optional<int> status);
    void clear();

private:
    [[nodiscard]] int indexOf(const KeychainItem &item) const;

    mutable QMutex m_mutex;
    QString m_defaultGroup;
    QList<Stored> m_items;
    std::optional<int> m_failure;
    int m_calls = 0;
};

} // namespace tessel
