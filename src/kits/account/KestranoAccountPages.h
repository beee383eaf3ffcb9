#pragma once

#include <QUrl>

namespace tessel {

// The pages of the person's account on the hub: the account page, and its data section for this
// application (in a sheet) or for any browser. Stateless; the addresses may be built on any thread,
// opening one is for the main thread.
class KestranoAccountPages
{
public:
    [[nodiscard]] static QUrl accountURL();
    [[nodiscard]] static QUrl yourDataURL();
    [[nodiscard]] static QUrl yourDataBrowserURL();
    // Opens the data section in the browser; false when the gate is closed or nothing opened.
    static bool openDownloadMyData();
};

} // namespace tessel
