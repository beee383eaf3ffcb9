// The plugin modules' loader: where it looks (the installed folder beside bin/, then the build's), a
// module found and kept, one missing, one that is not a plugin and one that offers something else.

#include "platform/OnDemandModule.h"
#include "platform/PositionModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;

class tst_OnDemandModule : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { OnDemandModule::setFoldersForTests({}); }

    void looksBesideTheProgramFirst()
    {
        const QStringList folders = OnDemandModule::folders();
        QVERIFY(folders.size() >= 1);
        QCOMPARE(folders.first(), QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/../lib/tessel-calendar/plugins")));
    }

    void aModuleIsFoundAndKept()
    {
        QString error;
        QObject *module = OnDemandModule::instance(QStringLiteral("tessel-geoclue"), &error);
        QVERIFY2(module, qPrintable(error));
        QCOMPARE(error, QString());
        QCOMPARE(OnDemandModule::instance(QStringLiteral("tessel-geoclue")), module);
        QVERIFY(OnDemandModule::load<PositionModule>(QStringLiteral("tessel-geoclue")) != nullptr);
    }

    void failuresAreNamed()
    {
        QTemporaryDir folder;
        QFile broken(folder.filePath(QStringLiteral("libtessel-broken.so")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a shared object");
        broken.close();
        OnDemandModule::setFoldersForTests({folder.path()});

        QString error;
        QCOMPARE(OnDemandModule::instance(QStringLiteral("tessel-nothing"), &error), nullptr);
        QCOMPARE(error, QStringLiteral("The module libtessel-nothing.so is not installed (looked in %1).")
                            .arg(folder.path()));

        error.clear();
        QCOMPARE(OnDemandModule::instance(QStringLiteral("tessel-broken"), &error), nullptr);
        QVERIFY2(error.startsWith(QStringLiteral("The module %1 could not be loaded (")
                                      .arg(folder.filePath(QStringLiteral("libtessel-broken.so")))),
                 qPrintable(error));

        // The build's folder again: the hour chart module is there but is no position module.
        OnDemandModule::setFoldersForTests({});
        error.clear();
        QCOMPARE(OnDemandModule::load<PositionModule>(QStringLiteral("tessel-hourchart"), &error), nullptr);
        QCOMPARE(error,
                 QStringLiteral("The module tessel-hourchart does not offer what the program asks of it."));
    }
};

QTEST_MAIN(tst_OnDemandModule)
#include "tst_OnDemandModule.moc"
