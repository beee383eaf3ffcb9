#include "kits/diagnostics/DiagDevice.h"
#include "kits/diagnostics/DiagNet.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QRegularExpression>
#include <QtTest>

using namespace tessel;
using Reach = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

class TestDiagFacts : public QObject
{
    Q_OBJECT

private slots:
    void networkMapping_data()
    {
        QTest::addColumn<Reach>("reachability");
        QTest::addColumn<Medium>("medium");
        QTest::addColumn<bool>("metered");
        QTest::addColumn<QString>("type");
        QTest::addRow("wifi") << Reach::Online << Medium::WiFi << false << "wifi";
        QTest::addRow("ethernet") << Reach::Online << Medium::Ethernet << false << "ethernet";
        QTest::addRow("cellular metered")
            << Reach::Online << Medium::Cellular << true << "cellular expensive";
        QTest::addRow("bluetooth online") << Reach::Online << Medium::Bluetooth << false << "other";
        QTest::addRow("local network only") << Reach::Local << Medium::Unknown << false << "other";
        QTest::addRow("disconnected") << Reach::Disconnected << Medium::Unknown << false << "offline";
        QTest::addRow("metered other") << Reach::Site << Medium::Unknown << true << "other expensive";
        QTest::addRow("backend cannot tell") << Reach::Unknown << Medium::Unknown << false << "unknown";
    }
    void networkMapping()
    {
        QFETCH(Reach, reachability);
        QFETCH(Medium, medium);
        QFETCH(bool, metered);
        QFETCH(QString, type);
        QCOMPARE(DiagNet::typeFor(reachability, medium, metered), type);
    }

    void networkIsUnknownBeforeStart() { QCOMPARE(DiagNet::shared().type(), QStringLiteral("unknown")); }

    void installIdIsStableForTheProcess()
    {
        test::TempHome home;
        const QString id = DiagDevice::installID();
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(id)
                    .hasMatch());
        QCOMPARE(Defaults::standard().stringOr(QStringLiteral("diag_install_id"), QString()), id);
        Defaults::standard().remove(QStringLiteral("diag_install_id"));
        QCOMPARE(DiagDevice::installID(), id);
    }

    void ramRoundsHalvesUp_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("gigabytes");
        constexpr qint64 gib = qint64(1) << 30;
        QTest::addRow("16 GiB") << 16 * gib << qint64(16);
        QTest::addRow("half way goes up") << 15 * gib + gib / 2 << qint64(16);
        QTest::addRow("just under half stays") << 15 * gib + gib / 2 - 1 << qint64(15);
        QTest::addRow("nothing") << qint64(0) << qint64(0);
    }
    void chipIsTheFirstModelName_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<QString>("chip");
        QTest::addRow("first of several")
            << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                          "model\t\t: 154\nmodel name\t: Intel(R) Core(TM) i7\n\n"
                          "processor\t: 1\nmodel name\t: Other\n")
            << "Intel(R) Core(TM) i7";
        QTest::addRow("none") << QByteArray("processor\t: 0\nmodel\t\t: 154\n") << "";
        QTest::addRow("empty") << QByteArray() << "";
    }
    void chipIsTheFirstModelName()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(QString, chip);
        QCOMPARE(DiagDevice::chipFromCpuinfo(cpuinfo), chip);
    }

    void ramRoundsHalvesUp()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, gigabytes);
        QCOMPARE(DiagDevice::ramGigabytes(bytes), gigabytes);
    }

    void lowPowerOnlyForPowerSaver()
    {
        QVERIFY(DiagDevice::lowPowerFromProfile(QStringLiteral("power-saver")));
        QVERIFY(!DiagDevice::lowPowerFromProfile(QStringLiteral("balanced")));
        QVERIFY(!DiagDevice::lowPowerFromProfile(QString()));
    }

    void residentMemoryFromStatus()
    {
        QCOMPARE(DiagPerf::residentMBFromStatus("Name:\tx\nVmRSS:\t  20480 kB\nVmData:\t1 kB\n"), 20);
        QCOMPARE(DiagPerf::residentMBFromStatus("Name:\tx\n"), -1);
        QVERIFY(DiagPerf::memoryMB() > 0);
        QVERIFY(DiagPerf::diskFreeMB() >= 0);
        QCOMPARE(DiagPerf::thermal(), QStringLiteral("?"));
    }

    void unreadableTextsReadAsQuestionMark()
    {
        QCOMPARE(DiagDevice::firstLineOf(QStringLiteral("/nonexistent/product_name")), QStringLiteral("?"));
        QVERIFY(!DiagDevice::modelID().isEmpty());
        QVERIFY(!DiagDevice::machineID().isEmpty());
        QCOMPARE(DiagDevice::platform(), QStringLiteral("linux"));
        QCOMPARE(DiagDevice::kind(), QStringLiteral("linux"));
    }
};

QTEST_GUILESS_MAIN(TestDiagFacts)
#include "tst_DiagFacts.moc"
