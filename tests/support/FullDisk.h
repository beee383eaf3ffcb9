#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tessel::test {

// A real full disk for a test: a small tmpfs mounted over a folder, holding what the folder held,
// then filled to its last block. Mounts are made in the test process's own mount namespace, which
// `enterPrivateMounts` enters before any thread starts (TESSEL_PRIVATE_MOUNTS does it before main), so
// every thread and child process of the test sees them and the machine's mounts never do. That takes
// root (as CI runs); elsewhere `unavailable()` says why, and the test skips with it.
class FullDisk
{
public:
    // Enters a private mount namespace; once per process, before any thread. Remembers why it could
    // not for `unavailable()`.
    static bool enterPrivateMounts();
    // Why no disk can be made here; empty when one can.
    [[nodiscard]] static QString unavailable();

    // Mounts a tmpfs of `bytes` over `folder` (made when missing) with a copy of what it held.
    explicit FullDisk(const QString &folder, qint64 bytes = 600 * 1024);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    [[nodiscard]] bool mounted() const { return m_mounted; }
    [[nodiscard]] QString error() const { return m_error; }
    // Fills the disk so that at most `room` bytes (rounded down to whole blocks) stay free.
    bool fill(qint64 room = 0);
    // Frees what `fill` took.
    void makeRoom();
    // Takes the disk's free entries as well, for as long as it is mounted, so that no file or folder
    // can be made on it: a full disk whose folders need a block of their own refuses a new folder so
    // (ENOSPC), where a tmpfs would make one without a block.
    bool takeEveryEntry();
    // Every file on the disk (hidden ones too, the filler left out) and its bytes.
    [[nodiscard]] QMap<QString, QByteArray> files() const;

private:
    QString m_folder;
    QString m_filler;
    bool m_mounted = false;
    QString m_error;
};

} // namespace tessel::test

// Enters the private mount namespace while the process is still one thread: before main.
#define TESSEL_PRIVATE_MOUNTS()                                                                              \
    namespace {                                                                                              \
    const bool tesselPrivateMounts = tessel::test::FullDisk::enterPrivateMounts();                           \
    }
