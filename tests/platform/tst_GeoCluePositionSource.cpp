// The desktop's location service through the GeoClue module: with the module the source is the real
// one (a client of Qt Positioning's "geoclue2" plugin wherever Qt has it); without the module every
// request fails with `noBackend`, once and on a later turn, and the source says why.

#include "platform/GeoCluePositionSource.h"
#include "platform/OnDemandModule.h"
#include "platform/PositionModule.h"

#include <QDir>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;

namespace {
// Whether Qt has its GeoClue position plugin on this system.
bool geoClueQtPlugin()
{
    const QDir position(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/position"));
    return !position.entryList({QStringLiteral("*geoclue2*")}, QDir::Files).isEmpty();
}
} // namespace

class tst_GeoCluePositionSource : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<PositionSource::Failure>(); }
    void cleanup() { OnDemandModule::setFoldersForTests({}); }

    void theModuleGivesTheRealSource()
    {
        QString error;
        PositionModule *module = OnDemandModule::load<PositionModule>(
            QString::fromLatin1(GeoCluePositionSource::moduleName), &error);
        QVERIFY2(module, qPrintable(error));
        GeoCluePositionSource source;
        // The module asked Qt Positioning; whether its plugin gives a source depends on the system (the
        // plugin, the system bus), and with none the module is not what is missing.
        if (source.hasBackend()) {
            QVERIFY(geoClueQtPlugin());
            QCOMPARE(source.backendError(), QString());
        } else {
            QCOMPARE(source.backendError(),
                     QStringLiteral("Qt Positioning's geoclue2 plugin gave no source."));
        }
        // Nothing is known before a request.
        QCOMPARE(source.lastKnown(), std::nullopt);
    }

    void withoutTheModuleEveryRequestFailsWithNoBackend()
    {
        QTemporaryDir empty;
        OnDemandModule::setFoldersForTests({empty.path()});
        GeoCluePositionSource source;
        QSignalSpy failed(&source, &PositionSource::failed);
        QSignalSpy located(&source, &PositionSource::located);
        source.requestOne();
        // A second request while the first is under way joins it.
        source.requestOne();
        QCOMPARE(failed.size(), 0);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).value<PositionSource::Failure>(), PositionSource::Failure::noBackend);
        QVERIFY(!source.hasBackend());
        QVERIFY2(source.backendError().contains(QLatin1String("libtessel-geoclue.so")),
                 qPrintable(source.backendError()));
        QCOMPARE(source.lastKnown(), std::nullopt);
        // A later request fails the same way.
        source.requestOne();
        QTRY_COMPARE(failed.size(), 2);
        QCOMPARE(located.size(), 0);
    }
};

QTEST_MAIN(tst_GeoCluePositionSource)
#include "tst_GeoCluePositionSource.moc"
