#include "platform/MotionPreference.h"
#include "support/StandInTools.h"

#include <QTest>

using namespace tessel;

// Whether the desktop asks for less motion, read from gsettings on a worker: the first question is
// answered at once (motion on) and never waits for the tool; the tool's answer holds from then on.
class tst_MotionPreference : public QObject
{
    Q_OBJECT
private slots:
    void theDesktopsAnswerComesWithoutWaiting();
};

void tst_MotionPreference::theDesktopsAnswerComesWithoutWaiting()
{
    test::StandInTools tools;
    // "enable-animations" false: the person wants less motion.
    tools.hold(QStringLiteral("gsettings"), "false");
    QVERIFY(!MotionPreference::reduceMotion());
    QTRY_VERIFY_WITH_TIMEOUT(tools.pid(QStringLiteral("gsettings")) > 0, 20000);
    // The question was answered while the tool still waits.
    QVERIFY(tools.running(QStringLiteral("gsettings")));
    QVERIFY(!MotionPreference::reduceMotion());
    QVERIFY(tools.release(QStringLiteral("gsettings")));
    QTRY_VERIFY_WITH_TIMEOUT(MotionPreference::reduceMotion(), 20000);
    // Held for the process: the desktop is not asked again.
    QVERIFY(!tools.running(QStringLiteral("gsettings")));
    QVERIFY(MotionPreference::reduceMotion());
}

QTEST_GUILESS_MAIN(tst_MotionPreference)
#include "tst_MotionPreference.moc"
