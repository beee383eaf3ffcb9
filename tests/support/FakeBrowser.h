#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace tessel::test {

// Stands in for the desktop's launcher while it lives: a small script run in place of `xdg-open`
// writes down every address the program opens through the desktop opener, then ends as told. What the
// opener ran before comes back when it goes.
class FakeBrowser
{
public:
    // How a launch ends: a browser took the address; no browser, said at once; no browser, said only
    // after the opener's settle time (a slow launcher trying browsers one by one).
    enum class Ending { opens, failsAtOnce, failsLate };

    explicit FakeBrowser(Ending ending = Ending::opens);
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser &) = delete;
    FakeBrowser &operator=(const FakeBrowser &) = delete;

    void setEnding(Ending ending);
    // The addresses handed to the launcher so far, first first.
    [[nodiscard]] QList<QUrl> opened() const;
    void clear();

private:
    QTemporaryDir m_dir;
    QString m_log;
    QString m_script;
};

} // namespace tessel::test
