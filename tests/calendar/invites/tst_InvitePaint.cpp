#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QLabel>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The panel's text colours follow the window they sit in.
class tst_InvitePaint : public QObject
{
    Q_OBJECT
private slots:
    void aSecondTintReplacesTheFirst();
};

// A row re-tints its label when its state changes: the newer colour must win and stay, through palette
// changes of the window around it (two colour rules on one label used to set its palette back and
// forth until the stack ran out).
void tst_InvitePaint::aSecondTintReplacesTheFirst()
{
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Accepted"), &window);
    InvitePaint::tint(label, Theme::ink());
    InvitePaint::tint(label, Theme::accent());
    const QColor accent = Theme::accent().resolve(label);
    QCOMPARE(label->palette().color(QPalette::WindowText), accent);

    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(0x1c, 0x1c, 0x1e));
    dark.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(dark);
    QCOMPARE(label->palette().color(QPalette::WindowText), Theme::accent().resolve(label));

    auto *other = new QWidget;
    label->setParent(other);
    QCOMPARE(label->palette().color(QPalette::WindowText), Theme::accent().resolve(label));
    delete other;
}

QTEST_MAIN(tst_InvitePaint)
#include "tst_InvitePaint.moc"
