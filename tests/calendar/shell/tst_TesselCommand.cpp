/*
 * Checks the command values and the bus that carries them between the menu side and the views. A
 * command travels as a QVariant in the bus's posted signal, and each receiver turns it back into a
 * command or gets nothing. The tests cover the conversion from text, delivery before send returns,
 * and objects that name no command.
 */
#include "calendar/shell/TesselCommand.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel::calendar;

class tst_TesselCommand : public QObject
{
    Q_OBJECT
private slots:
    void fromText_data();
    void fromText();
    void sendIsHeardBeforeItReturns();
    void receiversIgnoreOtherObjects_data();
    void receiversIgnoreOtherObjects();
};

void tst_TesselCommand::fromText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<TesselCommand>>("command");
    QTest::addRow("newEvent") << QStringLiteral("newEvent") << std::optional(TesselCommand::newEvent);
    QTest::addRow("prefs, the last") << QStringLiteral("prefs") << std::optional(TesselCommand::prefs);
    QTest::addRow("today") << QStringLiteral("today") << std::optional(TesselCommand::today);
    // Matching is exact, so a difference in case alone gives no command.
    QTest::addRow("Today with a capital T") << QStringLiteral("Today") << std::optional<TesselCommand>();
    QTest::addRow("newevent all lower case") << QStringLiteral("newevent") << std::optional<TesselCommand>();
    QTest::addRow("blank") << QString() << std::optional<TesselCommand>();
}

void tst_TesselCommand::fromText()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<TesselCommand>, command);
    QCOMPARE(tesselCommandFromText(raw), command);
    // A recognised command must also turn back into the same text, so the two conversions cannot
    // drift apart.
    if (command) QCOMPARE(text(*command), raw);
}

void tst_TesselCommand::sendIsHeardBeforeItReturns()
{
    QList<TesselCommand> heard;
    // The lambda refers to the local list and runs inside send, so the connection is cut before
    // the list goes away.
    const auto connection =
        connect(&TesselCommandBus::shared(), &TesselCommandBus::posted, this, [&](const QVariant &object) {
            if (auto command = TesselCommandBus::command(object)) heard.append(*command);
        });
    TesselCommandBus::send(TesselCommand::search);
    TesselCommandBus::send(TesselCommand::duzeradez);
    QCOMPARE(heard, (QList<TesselCommand>{TesselCommand::search, TesselCommand::duzeradez}));
    disconnect(connection);
    QCOMPARE(QString::fromLatin1(TesselCommandBus::note), QStringLiteral("tessel.command"));
}

void tst_TesselCommand::receiversIgnoreOtherObjects_data()
{
    QTest::addColumn<QVariant>("object");
    QTest::addRow("a number") << QVariant(3);
    // A QVariant holding bytes can be converted to a string, so the receiver must look at the
    // stored type and not merely convert.
    QTest::addRow("bytes spelling a command") << QVariant(QByteArray("today"));
    QTest::addRow("a text of no command") << QVariant(QStringLiteral("launch"));
    QTest::addRow("nothing") << QVariant();
}

void tst_TesselCommand::receiversIgnoreOtherObjects()
{
    QFETCH(QVariant, object);
    int acted = 0;
    // The spy proves that the object was delivered; without it, an acted count of 0 could also
    // mean that nothing was posted.
    QSignalSpy posted(&TesselCommandBus::shared(), &TesselCommandBus::posted);
    const auto connection =
        connect(&TesselCommandBus::shared(), &TesselCommandBus::posted, this, [&](const QVariant &o) {
            if (TesselCommandBus::command(o)) ++acted;
        });
    TesselCommandBus::shared().post(object);
    disconnect(connection);
    QCOMPARE(posted.count(), 1);
    QCOMPARE(acted, 0);
}

QTEST_GUILESS_MAIN(tst_TesselCommand)
#include "tst_TesselCommand.moc"
