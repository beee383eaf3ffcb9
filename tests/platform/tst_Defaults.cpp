#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;

class tst_Defaults : public QObject
{
    Q_OBJECT
private slots:
    void typesRoundTrip_data();
    void typesRoundTrip();
    void typedReadsRefuseOtherTypes();
    void oneChangedSignalPerChange();
    void killDuringWriteKeepsOldFile();
};

void tst_Defaults::typesRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addRow("integer 1 stays an integer") << QVariant(1) << int(QMetaType::LongLong);
    QTest::addRow("double 1.0 stays a double") << QVariant(1.0) << int(QMetaType::Double);
    QTest::addRow("double 2.5 stays a double") << QVariant(2.5) << int(QMetaType::Double);
    QTest::addRow("true stays a boolean") << QVariant(true) << int(QMetaType::Bool);
    QTest::addRow("text \"1\" stays text") << QVariant(QStringLiteral("1")) << int(QMetaType::QString);
    QTest::addRow("data stays data") << QVariant(QByteArray("\x00\x01\xff", 3)) << int(QMetaType::QByteArray);
    QTest::addRow("array keeps its items' types")
        << QVariant(QVariantList{1, 1.0, true, QStringLiteral("x")}) << int(QMetaType::QVariantList);
    QTest::addRow("dictionary keeps its values' types")
        << QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 0.5}})
        << int(QMetaType::QVariantMap);
}

void tst_Defaults::typesRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("k"), value);
    QVERIFY(Defaults::standard().sync());
    Defaults::reopenAll(); // read back from the file
    const QVariant back = Defaults::standard().value(QStringLiteral("k"));
    QCOMPARE(back.typeId(), type);
    if (type == QMetaType::QVariantList) {
        const QVariantList items = back.toList();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0].typeId(), int(QMetaType::LongLong));
        QCOMPARE(items[1].typeId(), int(QMetaType::Double));
        QCOMPARE(items[2].typeId(), int(QMetaType::Bool));
        QCOMPARE(items[3].typeId(), int(QMetaType::QString));
    } else if (type == QMetaType::QVariantMap) {
        QCOMPARE(back.toMap().value(QStringLiteral("a")).typeId(), int(QMetaType::LongLong));
        QCOMPARE(back.toMap().value(QStringLiteral("b")).toDouble(), 0.5);
    } else {
        QCOMPARE(back.toString(), value.toString());
        QCOMPARE(back.toByteArray(), value.toByteArray());
    }
}

void tst_Defaults::typedReadsRefuseOtherTypes()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("flag"), 1);
    d.setValue(QStringLiteral("text"), QStringLiteral("true"));
    QVERIFY(!d.boolValue(QStringLiteral("flag")).has_value());
    QVERIFY(!d.boolValue(QStringLiteral("text")).has_value());
    QCOMPARE(d.intValue(QStringLiteral("flag")), std::optional<qint64>(1));
    QCOMPARE(d.doubleValue(QStringLiteral("flag")), std::optional<double>(1.0));
    QVERIFY(!d.intValue(QStringLiteral("text")).has_value());
    QCOMPARE(d.boolOr(QStringLiteral("missing"), true), true);
}

void tst_Defaults::oneChangedSignalPerChange()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    QSignalSpy spy(&d, &Defaults::changed);
    d.setValue(QStringLiteral("a"), 1);
    d.setValue(QStringLiteral("a"), 1);   // no change: no signal
    d.setValue(QStringLiteral("a"), 1.0); // a double is another value
    d.remove(QStringLiteral("a"));
    d.remove(QStringLiteral("a")); // already gone
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
}

void tst_Defaults::killDuringWriteKeepsOldFile()
{
    test::TempHome home;
    auto &d = Defaults::standard();
    d.setValue(QStringLiteral("kept"), QStringLiteral("old"));
    QVERIFY(d.sync());
    const QString path = d.filePath();

    // A child process writes a large suite in a loop; kill it mid-write, many times.
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer")});
        QVERIFY(child.waitForStarted());
        QTest::qWait(30 + round * 17);
        child.kill();
        child.waitForFinished();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(doc.object().contains(QStringLiteral("kept")));
    }
}

static int writerMain()
{
    auto &d = Defaults::standard();
    QString big(200000, QLatin1Char('x'));
    for (qint64 i = 0;; ++i) {
        d.setValue(QStringLiteral("big"), big + QString::number(i));
        d.sync();
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0) return writerMain();
    QCoreApplication app(argc, argv);
    tst_Defaults t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_Defaults.moc"
