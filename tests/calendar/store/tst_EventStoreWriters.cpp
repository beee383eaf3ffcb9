// Two processes save the same event through the event store, as two running copies of the program (or
// the program and its quick-entry helper) would. Every save that answers success must be on disk: the
// next read shows it, and the last one is the file. The writers are this executable again, started
// with "--writer"; each takes one command a line on its standard input and answers it on its standard
// output, so the test puts the two together at the very points where a save could be lost, round after
// round, instead of starting them at once and hoping they collide:
//   - both read the event, then one saves and then the other: the second was made from a file that has
//     changed since, and is refused;
//   - one stands at its rename (its new text written, the old file still in place) while the other
//     saves: the first holds the folder, so the second is refused as busy, and the first lands;
//   - one stands at its rename, its last look at the file done, while the other changes the file as an
//     editor or a sync tool would, taking no lock of ours: the rename swaps the two files and finds the
//     change in the one it took out, the editor's text goes back in place, and the save is refused.
// The save that lands goes to the other writer each round, so the event changes hands every round.
#include "calendar/store/EventStore.h"
#include "platform/FileSave.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

using namespace tessel;
using namespace tessel::calendar;

namespace {

const char *const writerSwitch = "--writer";
constexpr int writersRounds = 10;
constexpr int writerAnswerMs = 60000; // a writer's answer, its start included; only a hang comes near it

// The writers' answers.
const QByteArray writerSaved = "saved";
const QByteArray writerHeld = "held";
const QByteArray writerNoAnswer = "(no answer)";

// Where the writers meet, one kind to a test row.
enum class WritersMeet { oneAfterTheOther, whileTheOtherHolds, editorAtTheRename };

QString writersEventFile()
{
    return EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/shared.ics");
}

QByteArray writersEvent(const QString &title)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//"
           "EN\r\nBEGIN:VEVENT\r\nUID:shared@example.com\r\n"
           "DTSTAMP:20260101T000000Z\r\nDTSTART:20260305T100000Z\r\nDTEND:20260305T110000Z\r\nSUMMARY:" +
           title.toUtf8() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One line from the test, without its end; none once the test has closed the writer's input.
std::optional<QByteArray> writerCommand()
{
    std::string line;
    for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
        if (c == '\n') return QByteArray::fromStdString(line);
        line.push_back(char(c));
    }
    return std::nullopt;
}

void writerAnswer(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Gives the event in `path` the title `title` as an editor or a sync tool would: the whole file
// written anew and renamed into place, with no lock of ours. Answers the title it replaced.
QByteArray writerEdit(const QString &path, const QString &title)
{
    const QByteArray summary = "\nSUMMARY:";
    QByteArray text = test::VdirFixture::read(path);
    const qsizetype found = text.indexOf(summary);
    const qsizetype start = found + summary.size();
    const qsizetype end = found < 0 ? -1 : text.indexOf("\r\n", start);
    if (end < 0) return "the file has no title";
    const QByteArray replaced = text.mid(start, end - start);
    text.replace(start, end - start, title.toUtf8());
    if (const FileSave::Result written = FileSave::replace(path, text); !written.ok())
        return written.sentence.toUtf8();
    return "edited\t" + replaced;
}

// One writer. Commands, one a line, each answered with one line:
//   "read": reads the event afresh; answers "read", a tab and its title;
//   "save\t<title>": saves the event last read with that title; answers "saved", or "refused", a tab
//     and the store's sentence;
//   "hold\t<title>": as "save", but first stops at the rename, answers "held" and waits for a line
//     (the test's "go") before it goes on;
//   "edit\t<title>": changes the title in the file as another program would (`writerEdit`).
// Ends when the test closes its input.
int writerRun(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EventStore store;
    store.setThreads(1);
    if (store.calendars().isEmpty()) return 4;
    const QString eventID = store.calendars().first().id + QStringLiteral(":shared.ics");
    const QString path = writersEventFile();
    bool holding = false;
    FileSave::beforeRenameForTests() = [&holding](const QString &target) {
        if (!holding || QFileInfo(target).fileName() != QLatin1String("shared.ics")) return;
        holding = false;
        writerAnswer(writerHeld);
        (void)writerCommand();
    };
    std::optional<EventRecord> event;
    while (const std::optional<QByteArray> line = writerCommand()) {
        const qsizetype tab = line->indexOf('\t');
        const QByteArray verb = tab < 0 ? *line : line->left(tab);
        const QString title = tab < 0 ? QString() : QString::fromUtf8(line->mid(tab + 1));
        if (verb == "read") {
            store.rescanRoots(); // the other writer's saves are read now, not when the watcher says so
            event = store.event(eventID);
            if (!event) return 5;
            writerAnswer("read\t" + event->title.toUtf8());
        } else if ((verb == "save" || verb == "hold") && event) {
            holding = verb == "hold";
            event->title = title;
            const EventStore::Result saved = store.save(*event, EventStore::Span::thisEvent);
            holding = false;
            writerAnswer(saved.ok() ? writerSaved : "refused\t" + saved.message.toUtf8());
        } else if (verb == "edit") {
            writerAnswer(writerEdit(path, title));
        } else {
            return 6;
        }
    }
    return 0;
}

// The test's end of one writer.
struct Writer
{
    QString name;
    std::unique_ptr<QProcess> process;
};

// Sends `command` to the writer and answers the mismatch between its answer and `expected` for a
// failure message, or nothing when they agree.
QString writersAsk(Writer &writer, int round, const QByteArray &command, const QByteArray &expected)
{
    QProcess &process = *writer.process;
    process.write(command + '\n');
    bool answered = true;
    while (answered && process.bytesToWrite() > 0)
        answered = process.waitForBytesWritten(writerAnswerMs);
    while (answered && !process.canReadLine())
        answered = process.waitForReadyRead(writerAnswerMs);
    const QByteArray answer = answered ? process.readLine().chopped(1) : writerNoAnswer;
    if (answer == expected) return {};
    return QStringLiteral("round %1, writer %2, “%3”: answered “%4”, not “%5”")
        .arg(round)
        .arg(writer.name, QString::fromUtf8(command), QString::fromUtf8(answer), QString::fromUtf8(expected));
}

} // namespace

class tst_EventStoreWriters : public QObject
{
    Q_OBJECT
private slots:
    void everySuccessOfTwoWritersIsOnDisk_data();
    void everySuccessOfTwoWritersIsOnDisk();
};

void tst_EventStoreWriters::everySuccessOfTwoWritersIsOnDisk_data()
{
    QTest::addColumn<int>("meet");
    QTest::addRow("both read, then one saves and then the other") << int(WritersMeet::oneAfterTheOther);
    QTest::addRow("one saves while the other stands at its rename") << int(WritersMeet::whileTheOtherHolds);
    QTest::addRow("an editor saves while a writer stands at its rename")
        << int(WritersMeet::editorAtTheRename);
}

void tst_EventStoreWriters::everySuccessOfTwoWritersIsOnDisk()
{
    QFETCH(int, meet);
    test::TempHome home;
    QVERIFY(test::VdirFixture::write(writersEventFile(), writersEvent(QStringLiteral("start"))));
    std::optional<EventStore> store;
    store.emplace();
    QCOMPARE(store->calendars().size(), 1);
    const QByteArray stale = "refused\tThe event changed in another program since it was read.";
    const QByteArray busy = "refused\t" + QStringLiteral("The calendar “%1” is busy with another save. "
                                                         "Try again in a moment.")
                                              .arg(store->calendars().first().title)
                                              .toUtf8();
    std::array<Writer, 2> writers{Writer{QStringLiteral("a"), std::make_unique<QProcess>()},
                                  Writer{QStringLiteral("b"), std::make_unique<QProcess>()}};
    for (Writer &writer : writers) {
        writer.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.process->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(writerSwitch)});
    }

    // What the file holds: the last title a save or an edit that answered success gave it.
    QString onDisk = QStringLiteral("start");
    for (int round = 0; round < writersRounds; ++round) {
        Writer &lands = writers[size_t(round % 2)];
        Writer &other = writers[size_t(1 - round % 2)];
        const QByteArray landing = QStringLiteral("%1-%2").arg(lands.name).arg(round).toUtf8();
        const QByteArray refused = QStringLiteral("%1-%2").arg(other.name).arg(round).toUtf8();
        const QByteArray read = "read\t" + onDisk.toUtf8();
        QString mismatch;
        const auto ask = [&](Writer &writer, const QByteArray &command, const QByteArray &expected) {
            if (mismatch.isEmpty()) mismatch = writersAsk(writer, round, command, expected);
        };
        switch (WritersMeet(meet)) {
        case WritersMeet::oneAfterTheOther:
            ask(lands, "read", read);
            ask(other, "read", read);
            ask(lands, "save\t" + landing, writerSaved);
            ask(other, "save\t" + refused, stale);
            break;
        case WritersMeet::whileTheOtherHolds:
            ask(lands, "read", read);
            ask(lands, "hold\t" + landing, writerHeld);
            ask(other, "read", read);
            ask(other, "save\t" + refused, busy);
            ask(lands, "go", writerSaved);
            break;
        case WritersMeet::editorAtTheRename:
            ask(other, "read", read);
            ask(other, "hold\t" + refused, writerHeld);
            ask(lands, "edit\t" + landing, "edited\t" + onDisk.toUtf8());
            ask(other, "go", stale);
            break;
        }
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        onDisk = QString::fromUtf8(landing);
    }
    for (Writer &writer : writers) {
        writer.process->closeWriteChannel();
        QVERIFY(writer.process->waitForFinished(writerAnswerMs));
        QCOMPARE(writer.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.process->exitCode(), 0);
    }

    // The last success is the file, and the refused saves left nothing beside it.
    store.emplace();
    const std::optional<EventRecord> last =
        store->event(store->calendars().first().id + QStringLiteral(":shared.ics"));
    QVERIFY(last);
    QCOMPARE(last->title, onDisk);
    QCOMPARE(QDir(QFileInfo(writersEventFile()).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("shared.ics")});
}

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    if (argc > 1 && qstrcmp(argv[1], writerSwitch) == 0) return writerRun(argc, argv);
    QCoreApplication app(argc, argv);
    tst_EventStoreWriters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EventStoreWriters.moc"
