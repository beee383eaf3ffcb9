// The fanotify group the watchers hear from once inotify refuses them: each change to a marked folder's
// entries, to the folder itself or to a marked file comes back as the path marked, the entry's name and
// what happened, read from the kernel's queue as soon as the change is made (nothing is waited for: the
// change is queued before the call that made it returns). Needs Linux 5.13 for an unprivileged group.
#include "platform/FolderNotify.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <sys/fanotify.h>

using namespace tessel;

namespace {
// What the folder's mark asks for. FAN_EVENT_ON_CHILD brings in the files directly inside it, so
// writing a.ics is heard through the folder; FAN_ONDIR is needed for events whose subject is a
// directory, such as making `sub` or changing the folder's own mode. A write is heard when the
// file is closed, since FAN_MODIFY is not asked for here.
constexpr quint64 notifyFolderMask = FAN_CLOSE_WRITE | FAN_MOVED_TO | FAN_MOVED_FROM | FAN_CREATE |
                                     FAN_DELETE | FAN_DELETE_SELF | FAN_MOVE_SELF | FAN_ATTRIB | FAN_ONDIR |
                                     FAN_EVENT_ON_CHILD;
// A file marked by itself is heard at each modification, not at its closing, so the two masks tell
// a write by different bits.
constexpr quint64 notifyFileMask = FAN_MODIFY | FAN_ATTRIB | FAN_DELETE_SELF | FAN_MOVE_SELF;

// Creates the file or empties an existing one. The file is closed as `f` goes out of scope, so its
// text is flushed and the close event queued by the time the caller goes on to read.
bool notifyWrite(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

class tst_FolderNotify : public QObject
{
    Q_OBJECT
private slots:
    void changeIsRead_data();
    void changeIsRead();
    void refusedAndGoneMarks();
};

// `how` picks the change to make; the other columns describe one event that must be among those
// read. Both rename rows make the same move from a.ics to b.ics, and each looks for one half of
// it.
void tst_FolderNotify::changeIsRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("path"); // the marked path told, relative to the folder ("." for itself)
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("mask");
    QTest::addRow("a file in the folder written in place") << "write"
                                                           << "."
                                                           << "a.ics" << quint64(FAN_CLOSE_WRITE);
    QTest::addRow("a new file") << "new"
                                << "."
                                << "new.ics" << quint64(FAN_CREATE);
    QTest::addRow("a file removed") << "remove"
                                    << "."
                                    << "a.ics" << quint64(FAN_DELETE);
    QTest::addRow("a file renamed out") << "rename"
                                        << "."
                                        << "a.ics" << quint64(FAN_MOVED_FROM);
    QTest::addRow("a file renamed in") << "rename"
                                       << "."
                                       << "b.ics" << quint64(FAN_MOVED_TO);
    QTest::addRow("a new folder") << "mkdir"
                                  << "."
                                  << "sub" << quint64(FAN_CREATE | FAN_ONDIR);
    // An event on the marked thing itself carries an empty name, here and for the marked file.
    QTest::addRow("the folder's own mode") << "chmod"
                                           << "."
                                           << "" << quint64(FAN_ATTRIB | FAN_ONDIR);
    QTest::addRow("a marked file written") << "file"
                                           << "marked.txt"
                                           << "" << quint64(FAN_MODIFY);
    // Only the absence of events is checked in this row, so its path, name and mask are never
    // compared.
    QTest::addRow("a marked file unmarked") << "unmarked"
                                            << ""
                                            << "" << quint64(FAN_MODIFY);
}

void tst_FolderNotify::changeIsRead()
{
    QFETCH(QString, how);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(quint64, mask);
    QTemporaryDir dir;
    // The marked file lies beside the folder, not in it, so its changes can come through its own
    // mark only.
    const QString folder = dir.path() + QStringLiteral("/cal");
    const QString marked = dir.path() + QStringLiteral("/marked.txt");
    QVERIFY(QDir().mkpath(folder));
    // Both files are made before anything is marked; otherwise their creation would be queued too,
    // and the "write" row would create a.ics instead of rewriting it.
    QVERIFY(notifyWrite(folder + QStringLiteral("/a.ics"), "one"));
    QVERIFY(notifyWrite(marked, "one"));
    int error = 0;
    const std::unique_ptr<FolderNotify> notify = FolderNotify::open(&error);
    QVERIFY2(notify, qPrintable(QStringLiteral("fanotify refused a group: %1").arg(error)));
    QCOMPARE(notify->mark(folder, notifyFolderMask), 0);
    QCOMPARE(notify->mark(marked, notifyFileMask), 0);
    if (how == QLatin1String("unmarked")) notify->unmark(marked);

    // The last branch serves both "file" and "unmarked": the same write, made with and without a
    // mark.
    if (how == QLatin1String("write") || how == QLatin1String("new"))
        QVERIFY(notifyWrite(
            folder + (how == QLatin1String("write") ? QStringLiteral("/a.ics") : QStringLiteral("/new.ics")),
            "two"));
    else if (how == QLatin1String("remove"))
        QVERIFY(QFile::remove(folder + QStringLiteral("/a.ics")));
    else if (how == QLatin1String("rename"))
        QVERIFY(QFile::rename(folder + QStringLiteral("/a.ics"), folder + QStringLiteral("/b.ics")));
    else if (how == QLatin1String("mkdir"))
        QVERIFY(QDir().mkdir(folder + QStringLiteral("/sub")));
    else if (how == QLatin1String("chmod"))
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    else
        QVERIFY(notifyWrite(marked, "two"));

    QList<FolderNotify::Event> events;
    bool overflow = false;
    const bool any = notify->read(&events, &overflow);
    // After an overflow events are missing, and not finding the expected one would prove nothing.
    QVERIFY(!overflow);
    // "." becomes the folder's full path, and "marked.txt" becomes the temporary folder's path
    // followed by "/marked.txt".
    const QString expected = path.isEmpty()               ? QString()
                             : path == QLatin1String(".") ? folder
                                                          : dir.path() + QLatin1Char('/') + path;
    if (how == QLatin1String("unmarked")) {
        // Its mark went with it: nothing is queued.
        QVERIFY(!any);
        QVERIFY(events.isEmpty());
        return;
    }
    QVERIFY(any);
    // One change can queue several events, and one event can carry several bits: a new file is
    // created and then closed after writing. So any event may match, and extra bits are allowed,
    // but FAN_CREATE | FAN_ONDIR needs both of its bits.
    const bool told = std::any_of(events.cbegin(), events.cend(), [&](const FolderNotify::Event &event) {
        return event.path == expected && event.name == name && (event.mask & mask) == mask;
    });
    // Printed before the check below, which leaves the function when it fails.
    if (!told)
        for (const FolderNotify::Event &event : std::as_const(events))
            qWarning() << event.path << event.name << Qt::hex << event.mask;
    QVERIFY2(told, "the change was not read as it was made");
}

// A path that is not there is told apart from a refusal, and after a `clear` no marked folder's changes
// are heard.
void tst_FolderNotify::refusedAndGoneMarks()
{
    QTemporaryDir dir;
    int error = 0;
    const std::unique_ptr<FolderNotify> notify = FolderNotify::open(&error);
    QVERIFY(notify);
    // `mark` returns 0 or an errno value, which `gone` then sorts.
    const int missing = notify->mark(dir.path() + QStringLiteral("/none"), notifyFolderMask);
    QCOMPARE(missing, ENOENT);
    QVERIFY(FolderNotify::gone(missing));
    // ENOSPC (no more marks allowed) and EXDEV (a filesystem that cannot be marked this way) are
    // refusals about a path that exists.
    QVERIFY(!FolderNotify::gone(ENOSPC));
    QVERIFY(!FolderNotify::gone(EXDEV));

    const QString folder = dir.path() + QStringLiteral("/cal");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(notify->mark(folder, notifyFolderMask), 0);
    notify->clear();
    // With the mark still in place this write would queue a creation and a close; `read` must
    // instead return false with nothing added.
    QVERIFY(notifyWrite(folder + QStringLiteral("/a.ics"), "one"));
    QList<FolderNotify::Event> events;
    bool overflow = false;
    QVERIFY(!notify->read(&events, &overflow));
    QVERIFY(events.isEmpty());
}

QTEST_GUILESS_MAIN(tst_FolderNotify)
#include "tst_FolderNotify.moc"
