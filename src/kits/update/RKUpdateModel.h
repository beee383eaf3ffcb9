#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace tessel {

// A process-wide mirror of the updater's four policy switches, its latest status sentence and the
// version of a staged update, behind the Updates settings rows. Each switch change is written through
// to the updater at once; status sentences and pending-update news arrive through the updater's hooks,
// which the model chains onto (the hooks found there still hear everything). The switches are read
// from the updater once, when the model is created. Main thread.
class RKUpdateModel : public QObject
{
    Q_OBJECT
public:
    static RKUpdateModel &shared();

    [[nodiscard]] bool autoCheck() const { return m_autoCheck; }
    void setAutoCheck(bool on);
    [[nodiscard]] bool autoDownload() const { return m_autoDownload; }
    void setAutoDownload(bool on);
    [[nodiscard]] bool autoInstall() const { return m_autoInstall; }
    void setAutoInstall(bool on);
    [[nodiscard]] bool silentWhenActive() const { return m_silentWhenActive; }
    void setSilentWhenActive(bool on);
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] std::optional<QString> pendingVersion() const { return m_pendingVersion; }

    // True when check, download and install are all on (silent plays no part); writing it writes
    // those three in that order.
    [[nodiscard]] bool fullyAutomatic() const;
    void setFullyAutomatic(bool on);
    // "Last checked 9am", "Last checked Mar 5, 2:05pm", or "Not yet checked".
    [[nodiscard]] QString lastCheckedLine() const;
    // The same sentence for a check at `at`, judged against `now`.
    [[nodiscard]] static QString lastCheckedLine(const std::optional<QDateTime> &at, const QDateTime &now);
    void checkNow();
    void installPending();

    // For tests: the values read from the updater again, the status and pending version cleared and the
    // hooks chained again (after the updater's hooks were reset).
    void resetForTests();

signals:
    void changed();

private:
    RKUpdateModel();
    void readKit();
    void listen();

    bool m_autoCheck = true;
    bool m_autoDownload = true;
    bool m_autoInstall = true;
    bool m_silentWhenActive = true;
    QString m_status;
    std::optional<QString> m_pendingVersion;
};

} // namespace tessel
