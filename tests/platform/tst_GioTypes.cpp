#include "platform/GioTypes.h"

#include <QTest>

#include <dlfcn.h>

using namespace tessel;

// At launch the main thread registers GIO's D-Bus types before any worker starts, so that the
// keychain's worker and the network monitor never register them at once (which can leave both waiting
// on each other's lock, and the launch hung). The types are read from GLib's own registry, found in
// the process as the program finds GLib, without GIO's headers (they clash with Qt's keywords).
class tst_GioTypes : public QObject
{
    Q_OBJECT
private slots:
    void registersTheSharedTypes();
};

void tst_GioTypes::registersTheSharedTypes()
{
    using TypeFromName = unsigned long (*)(const char *);
    const auto fromName = reinterpret_cast<TypeFromName>(dlsym(RTLD_DEFAULT, "g_type_from_name"));
    QVERIFY2(fromName, "GLib's type system is linked through the platform layer");
    // This class runs in a process of its own, in which nothing has asked for the D-Bus types yet.
    QCOMPARE(fromName("GDBusConnection"), 0UL);
    QCOMPARE(fromName("GDBusProxy"), 0UL);
    GioTypes::registerShared();
    for (const char *name :
         {"GDBusConnection", "GDBusProxy", "GDBusInterface", "GInitable", "GAsyncInitable"})
        QVERIFY2(fromName(name) != 0, name);
}

QTEST_MAIN(tst_GioTypes)
#include "tst_GioTypes.moc"
