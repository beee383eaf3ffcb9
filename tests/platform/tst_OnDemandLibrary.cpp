// The system libraries opened at first use: each opens by the soname the build found, its functions
// resolve, a library or function that is missing gives a sentence naming it, and the program itself
// does not link any of them (nor the Qt libraries moved into plugin modules), so none is loaded before
// its tray icon shows.

#include "platform/OnDemandLibrary.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tessel;

namespace {
// Whether the process has a file whose name starts with `soname` mapped.
bool onDemandMapped(const QByteArray &soname)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains('/' + soname);
}
} // namespace

class tst_OnDemandLibrary : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        for (auto name : {OnDemandLibrary::Name::crypto, OnDemandLibrary::Name::archive,
                          OnDemandLibrary::Name::plist, OnDemandLibrary::Name::fido2})
            OnDemandLibrary::setSonameForTests(name, {});
    }

    void opensAndResolves_data()
    {
        QTest::addColumn<OnDemandLibrary::Name>("name");
        QTest::addColumn<QByteArray>("stem");
        QTest::addColumn<QByteArray>("function");
        QTest::addRow("libcrypto") << OnDemandLibrary::Name::crypto << QByteArray("libcrypto.so.")
                                   << QByteArray("EVP_DigestVerify");
        QTest::addRow("libarchive") << OnDemandLibrary::Name::archive << QByteArray("libarchive.so.")
                                    << QByteArray("archive_read_next_header");
        QTest::addRow("libplist") << OnDemandLibrary::Name::plist << QByteArray("libplist-2.0.so.")
                                  << QByteArray("plist_from_memory");
        QTest::addRow("libfido2") << OnDemandLibrary::Name::fido2 << QByteArray("libfido2.so.")
                                  << QByteArray("fido_dev_get_assert");
    }
    void opensAndResolves()
    {
        QFETCH(OnDemandLibrary::Name, name);
        QFETCH(QByteArray, stem);
        QFETCH(QByteArray, function);
        OnDemandLibrary library(name);
        QVERIFY2(library.soname().startsWith(stem), library.soname().constData());
        if (name == OnDemandLibrary::Name::fido2 && !library.load())
            QSKIP("this system has no FIDO2 library");
        QVERIFY2(library.load(), qPrintable(library.error()));
        QVERIFY(onDemandMapped(library.soname()));
        QVERIFY(library.address(function.constData()) != nullptr);
        QCOMPARE(library.error(), QString());
        // A function the library lacks is named.
        QCOMPARE(library.address("tessel_no_such_function"), nullptr);
        QCOMPARE(library.error(),
                 QStringLiteral("The system library %1 has no function tessel_no_such_function.")
                     .arg(QString::fromLatin1(library.soname())));
    }

    void aMissingLibraryIsNamed()
    {
        OnDemandLibrary::setSonameForTests(OnDemandLibrary::Name::archive, "libtessel-absent.so.0");
        OnDemandLibrary library(OnDemandLibrary::Name::archive);
        QVERIFY(!library.load());
        QVERIFY2(library.error().startsWith(
                     QStringLiteral("The system library libtessel-absent.so.0 could not be loaded (")),
                 qPrintable(library.error()));
        QCOMPARE(library.address("archive_read_new"), nullptr);
        QVERIFY(library.error().contains(QLatin1String("libtessel-absent.so.0")));
        // The library's own soname comes back and opens again.
        OnDemandLibrary::setSonameForTests(OnDemandLibrary::Name::archive, {});
        OnDemandLibrary again(OnDemandLibrary::Name::archive);
        QVERIFY2(again.load(), qPrintable(again.error()));
        QVERIFY(again.address("archive_read_new") != nullptr);
    }

    void theProgramLoadsNoneAtStart()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(TESSEL_APP_BINARY)});
        if (!ldd.waitForStarted()) QSKIP("no ldd on this system");
        QVERIFY(ldd.waitForFinished(30000));
        const QByteArray needed = ldd.readAllStandardOutput();
        QVERIFY2(needed.contains("libQt6Widgets.so"), needed.constData());
        for (const char *library : {"libcrypto.so", "libarchive.so", "libplist", "libfido2.so",
                                    "libQt6Charts", "libQt6Positioning", "libQt6OpenGL"})
            QVERIFY2(!needed.contains(library), library);
    }
};

QTEST_MAIN(tst_OnDemandLibrary)
#include "tst_OnDemandLibrary.moc"
