/*
 * Opens system libraries with dlopen and looks up their functions, over one process-wide table
 * with a slot for each library name. The objects hold just a name and an error text, so all those
 * made for one library share its handle and its outcome. Both `load` and `address` take the
 * table's lock and go through the same open step, so calling `load` first is optional.
 */
#include "platform/OnDemandLibrary.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <dlfcn.h>

// The sonames come from the libraries CMake found (src/CMakeLists.txt); these are the usual ones.
#ifndef TESSEL_SONAME_CRYPTO
#define TESSEL_SONAME_CRYPTO "libcrypto.so.3"
#endif
#ifndef TESSEL_SONAME_ARCHIVE
#define TESSEL_SONAME_ARCHIVE "libarchive.so.13"
#endif
#ifndef TESSEL_SONAME_PLIST
#define TESSEL_SONAME_PLIST "libplist-2.0.so.3"
#endif
#ifndef TESSEL_SONAME_FIDO2
#define TESSEL_SONAME_FIDO2 "libfido2.so.1"
#endif

namespace tessel {

namespace {

// Must cover every enumerator of `Name`, since their values index the array directly.
constexpr std::size_t onDemandCount = 4;

struct OnDemandSlot
{
    QByteArray soname;
    QByteArray testSoname;
    void *handle = nullptr;
    bool tried = false;
    QString failure;
};

struct OnDemandTable
{
    QMutex lock;
    std::array<OnDemandSlot, onDemandCount> entries;

    OnDemandTable()
    {
        entries[std::size_t(OnDemandLibrary::Name::crypto)].soname = TESSEL_SONAME_CRYPTO;
        entries[std::size_t(OnDemandLibrary::Name::archive)].soname = TESSEL_SONAME_ARCHIVE;
        entries[std::size_t(OnDemandLibrary::Name::plist)].soname = TESSEL_SONAME_PLIST;
        entries[std::size_t(OnDemandLibrary::Name::fido2)].soname = TESSEL_SONAME_FIDO2;
    }
};

OnDemandTable &onDemandTable()
{
    static OnDemandTable table;
    return table;
}

QByteArray onDemandSoname(const OnDemandSlot &slot)
{
    return slot.testSoname.isEmpty() ? slot.soname : slot.testSoname;
}

// Opens the slot's library once; the caller holds the table's lock.
void *onDemandOpen(OnDemandSlot &slot)
{
    // A failed open is remembered like a successful one: later calls get the null handle and the
    // stored failure text, without another dlopen.
    if (slot.tried) return slot.handle;
    slot.tried = true;
    const QByteArray soname = onDemandSoname(slot);
    // RTLD_NOW resolves undefined symbols here, so an incomplete library fails at this point
    // instead of in a later call. RTLD_LOCAL keeps its symbols from being used by libraries loaded
    // afterwards.
    slot.handle = dlopen(soname.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!slot.handle) {
        // Reading dlerror also clears it, so the text is kept in the slot.
        const char *why = dlerror();
        slot.failure = QStringLiteral("The system library %1 could not be loaded (%2).")
                           .arg(QString::fromLatin1(soname),
                                why ? QString::fromLocal8Bit(why) : QStringLiteral("not found"));
    }
    return slot.handle;
}

} // namespace

OnDemandLibrary::OnDemandLibrary(Name name) : m_name(name) {}

bool OnDemandLibrary::load()
{
    OnDemandTable &table = onDemandTable();
    QMutexLocker lock(&table.lock);
    OnDemandSlot &slot = table.entries[std::size_t(m_name)];
    if (onDemandOpen(slot)) return true;
    // Copied from the slot, so an object that did not make the failed attempt can still say why.
    m_error = slot.failure;
    return false;
}

void *OnDemandLibrary::address(const char *symbol)
{
    OnDemandTable &table = onDemandTable();
    QMutexLocker lock(&table.lock);
    OnDemandSlot &slot = table.entries[std::size_t(m_name)];
    void *handle = onDemandOpen(slot);
    if (!handle) {
        m_error = slot.failure;
        return nullptr;
    }
    void *found = dlsym(handle, symbol);
    if (!found)
        m_error = QStringLiteral("The system library %1 has no function %2.")
                      .arg(QString::fromLatin1(onDemandSoname(slot)), QString::fromLatin1(symbol));
    return found;
}

QByteArray OnDemandLibrary::soname() const
{
    OnDemandTable &table = onDemandTable();
    QMutexLocker lock(&table.lock);
    return onDemandSoname(table.entries[std::size_t(m_name)]);
}

void OnDemandLibrary::setSonameForTests(Name name, const QByteArray &soname)
{
    OnDemandTable &table = onDemandTable();
    QMutexLocker lock(&table.lock);
    OnDemandSlot &slot = table.entries[std::size_t(name)];
    // The handle already open stays open (its functions may be in use); the next use opens afresh.
    slot.testSoname = soname;
    slot.tried = false;
    slot.handle = nullptr;
    slot.failure.clear();
}

} // namespace tessel
