#include "platform/TabChain.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

using namespace tessel;

namespace {
QPushButton *chainButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(name, parent);
    button->setObjectName(name);
    parent->layout()->addWidget(button);
    return button;
}

QWidget *chainSlot(const QString &name, QWidget *parent)
{
    auto *slot = new QWidget(parent);
    slot->setObjectName(name);
    new QVBoxLayout(slot);
    parent->layout()->addWidget(slot);
    return slot;
}

// The names of the controls Tab reaches in the window, in order, from the window's first.
QStringList chainOrder(const QWidget &window)
{
    QStringList order;
    for (const QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
    return order;
}
} // namespace

// Putting controls that a view made late where the view stands in its window's Tab order.
class tst_TabChain : public QObject
{
    Q_OBJECT
private slots:
    void placesWhereTheViewStands();
    void laterViewsPutFirstDoNotCount();
    void followsTheFirstControl();
    void controlsAloneFollowOneAnother();
};

void tst_TabChain::placesWhereTheViewStands()
{
    QWidget window;
    new QVBoxLayout(&window);
    chainButton(QStringLiteral("top"), &window);
    QWidget *view = chainSlot(QStringLiteral("view"), &window);
    chainButton(QStringLiteral("bottom"), &window);
    // Made after the window's others: at the end of its Tab order.
    QPushButton *first = chainButton(QStringLiteral("first"), view);
    QPushButton *second = chainButton(QStringLiteral("second"), view);
    QCOMPARE(chainOrder(window), QStringList({"top", "bottom", "first", "second"}));

    TabChain::place(view, {first, nullptr, second});
    QCOMPARE(chainOrder(window), QStringList({"top", "first", "second", "bottom"}));
    // Placed again as they stand (as a view does after each batch it makes), nothing moves.
    TabChain::place(view, {first, second});
    QCOMPARE(chainOrder(window), QStringList({"top", "first", "second", "bottom"}));
}

void tst_TabChain::laterViewsPutFirstDoNotCount()
{
    QWidget window;
    new QVBoxLayout(&window);
    chainButton(QStringLiteral("top"), &window);
    QWidget *upper = chainSlot(QStringLiteral("upper"), &window);
    QWidget *lower = chainSlot(QStringLiteral("lower"), &window);
    chainButton(QStringLiteral("bottom"), &window);
    // The lower view makes its control first and puts it where it stands: right after "top", before
    // the upper view in the Tab order. The upper view's control, made next, still goes before it.
    QPushButton *late = chainButton(QStringLiteral("lower's"), lower);
    TabChain::place(lower, {late});
    QPushButton *later = chainButton(QStringLiteral("upper's"), upper);
    TabChain::place(upper, {later});
    QCOMPARE(chainOrder(window), QStringList({"top", "upper's", "lower's", "bottom"}));
    // Made anew, the lower view's control goes after the upper view's again.
    delete late;
    late = chainButton(QStringLiteral("lower's again"), lower);
    TabChain::place(lower, {late});
    QCOMPARE(chainOrder(window), QStringList({"top", "upper's", "lower's again", "bottom"}));
}

void tst_TabChain::followsTheFirstControl()
{
    QWidget window;
    new QVBoxLayout(&window);
    QPushButton *field = chainButton(QStringLiteral("field"), &window);
    chainButton(QStringLiteral("next"), &window);
    QPushButton *one = chainButton(QStringLiteral("one"), &window);
    auto *still = new QWidget(&window); // takes no focus: left out
    QPushButton *two = chainButton(QStringLiteral("two"), &window);
    TabChain::follow(field, {one, still, two});
    QCOMPARE(chainOrder(window), QStringList({"field", "one", "two", "next"}));
}

void tst_TabChain::controlsAloneFollowOneAnother()
{
    // No control stands before the view: its controls keep together, in its order.
    QWidget window;
    new QVBoxLayout(&window);
    QWidget *view = chainSlot(QStringLiteral("view"), &window);
    QPushButton *c = chainButton(QStringLiteral("c"), view);
    QPushButton *b = chainButton(QStringLiteral("b"), view);
    QPushButton *a = chainButton(QStringLiteral("a"), view);
    TabChain::place(view, {a, b, c});
    QStringList order = chainOrder(window);
    // The order is a ring: read from "a".
    std::rotate(order.begin(), order.begin() + order.indexOf(QStringLiteral("a")), order.end());
    QCOMPARE(order, QStringList({"a", "b", "c"}));
}

QTEST_MAIN(tst_TabChain)
#include "tst_TabChain.moc"
