/*
 * Checks small widget helpers by applying each to a fresh widget. The nav bar, no-autocaps and
 * grouped-list helpers must return the very pointer they were given, while tesselCover wraps its
 * content in a new dialog that becomes the content's parent.
 */
#include "calendar/shell/ViewHelpers.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace tessel::calendar;

class tst_ViewHelpers : public QObject
{
    Q_OBJECT
private slots:
    void navBarAndNoAutocapsChangeNothing();
    void groupedListDropsTheFrame();
    void coverIsWindowModalAtLeast520By600Centred();
};

void tst_ViewHelpers::navBarAndNoAutocapsChangeNothing()
{
    QLineEdit field;
    const QRect before = field.geometry();
    QCOMPARE(tesselNavBar(&field), &field);
    QCOMPARE(tesselNoAutocaps(&field), &field);
    QCOMPARE(field.geometry(), before);
    QVERIFY(field.styleSheet().isEmpty());
}

void tst_ViewHelpers::groupedListDropsTheFrame()
{
    QListView list;
    QCOMPARE(tesselGroupedList(&list), &list);
    QCOMPARE(list.frameShape(), QFrame::NoFrame);
    QCOMPARE(list.spacing(), 2);
}

void tst_ViewHelpers::coverIsWindowModalAtLeast520By600Centred()
{
    QWidget parent;
    parent.setGeometry(100, 100, 1000, 900);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent, tessel::test::mustComeMs));
    auto *content = new QLabel(QStringLiteral("Settings"));
    QDialog *cover = tesselCover(&parent, content);
    QCOMPARE(cover->windowModality(), Qt::WindowModal);
    QCOMPARE(cover->minimumSize(), QSize(520, 600));
    QVERIFY(cover->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(content->parentWidget(), cover);
    const QPoint centre = parent.mapToGlobal(parent.rect().center());
    // Measured before show(), so tesselCover itself must have placed the dialog; two pixels are
    // allowed for rounding of the centres.
    QVERIFY((cover->geometry().center() - centre).manhattanLength() <= 2);
    cover->show();
    QVERIFY(cover->width() >= 520 && cover->height() >= 600);
    // Closing deletes the dialog because of WA_DeleteOnClose, so `cover` must not be used after
    // close(); the QPointer turns null once it is gone.
    QPointer<QDialog> watch(cover);
    cover->close();
    QTRY_VERIFY(watch.isNull());
}

QTEST_MAIN(tst_ViewHelpers)
#include "tst_ViewHelpers.moc"
