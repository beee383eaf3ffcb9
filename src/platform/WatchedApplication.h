#pragma once

#include "platform/StallWatch.h"

#include <QApplication>

#include <memory>

namespace tessel {

// The program's application object: a QApplication that hands every delivery on the main thread to
// the stall watch when the environment switches one on (see `StallWatch`), and is a plain
// QApplication otherwise. Made once by the entry point, on the main thread, for the life of the loop.
class WatchedApplication : public QApplication
{
    Q_OBJECT
public:
    WatchedApplication(int &argc, char **argv);
    ~WatchedApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::unique_ptr<StallWatch> m_watch;
    Qt::HANDLE m_mainThread = nullptr;
};

} // namespace tessel
