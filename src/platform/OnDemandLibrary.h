#pragma once

#include <QByteArray>
#include <QString>

namespace tessel {

// A system C library the program needs for one feature only, opened at that feature's first use instead
// of at start: the updater's libcrypto and libarchive, the import's libplist and the passkeys' libfido2.
// Each is opened by the soname of the library the build found (dlopen), once per process, and stays
// open; its functions are resolved by name and typed from the library's own header, which callers keep
// including (`TESSEL_LIBRARY_FUNCTION`). A library that cannot be opened, or lacks a function, leaves a
// sentence for the person in `error`; the feature reports it as any other failure. Any thread.
class OnDemandLibrary
{
public:
    enum class Name { crypto, archive, plist, fido2 };

    explicit OnDemandLibrary(Name name);

    // Opens the library if no one has yet; true when it is open.
    [[nodiscard]] bool load();
    // The library's address of `symbol`, null (with `error` set) when it cannot be opened or lacks it.
    [[nodiscard]] void *address(const char *symbol);
    // Why the library or one of its functions could not be had; empty while nothing failed.
    [[nodiscard]] QString error() const { return m_error; }
    // The soname this build opens it by ("libcrypto.so.3").
    [[nodiscard]] QByteArray soname() const;

    template <typename Function> [[nodiscard]] Function function(const char *symbol)
    {
        return reinterpret_cast<Function>(address(symbol));
    }

    // For tests: open `soname` in place of the library's own from now on; empty brings the own one back.
    static void setSonameForTests(Name name, const QByteArray &soname);

private:
    Name m_name;
    QString m_error;
};

} // namespace tessel

// The library function `fn`, typed from its declaration in the library's header.
#define TESSEL_LIBRARY_FUNCTION(library, fn) (library).function<decltype(&::fn)>(#fn)
