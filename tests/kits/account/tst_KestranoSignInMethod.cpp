/*
 * Checks the plain functions behind the chooser, with no window, hub or stored value involved.
 * Text turns into a method and back, the last method and the available ones give an order, and a
 * method gives the query items for the hub.
 */
#include "kits/account/KestranoSignInMethod.h"

#include <QTest>

using namespace tessel;
using M = KestranoSignInMethod;
namespace Methods = KestranoSignInMethods;

// The sign-in methods: texts, hub hints and the order they are offered in.
class tst_KestranoSignInMethod : public QObject
{
    Q_OBJECT
private slots:
    void ordered_data()
    {
        QTest::addColumn<std::optional<M>>("last");
        QTest::addColumn<QList<M>>("available");
        QTest::addColumn<QList<M>>("expected");
        QTest::addRow("no last, password then link")
            << std::optional<M>() << QList<M>{M::password, M::link} << QList<M>{M::link, M::password};
        // The last method moves to the front and the rest keep their fixed order: link, google,
        // apple, passkey, password.
        QTest::addRow("apple last, all available")
            << std::optional(M::apple) << Methods::allCases()
            << QList<M>{M::apple, M::link, M::google, M::passkey, M::password};
        // An unavailable last method is ignored, not added.
        QTest::addRow("apple last, not available")
            << std::optional(M::apple) << QList<M>{M::google, M::link} << QList<M>{M::link, M::google};
        // Traced: password leads as the last method, passkey follows once, and the second copies
        // of both are dropped.
        QTest::addRow("duplicates add nothing")
            << std::optional(M::password) << QList<M>{M::passkey, M::passkey, M::password, M::password}
            << QList<M>{M::password, M::passkey};
        QTest::addRow("nothing available") << std::optional(M::link) << QList<M>{} << QList<M>{};
    }
    void ordered()
    {
        QFETCH(std::optional<M>, last);
        QFETCH(QList<M>, available);
        QFETCH(QList<M>, expected);
        QCOMPARE(Methods::ordered(last, available), expected);
    }

    void rawValuesAreExact()
    {
        // Goes through every method, so a new one without a matching text fails here.
        for (M method : Methods::allCases())
            QCOMPARE(Methods::fromText(Methods::text(method)), method);
        // Matching respects case, and a null text gives no method instead of a default.
        QVERIFY(!Methods::fromText(QStringLiteral("Apple")));
        QVERIFY(!Methods::fromText(QString()));
    }

    void textsAndHints()
    {
        QCOMPARE(Methods::title(M::link), QStringLiteral("Email me a sign-in link"));
        QCOMPARE(Methods::subtitle(M::passkey), QStringLiteral("A security key, no password"));
        QCOMPARE(Methods::subtitle(M::apple), QStringLiteral("Use your Apple Account"));
        QCOMPARE(Methods::title(M::password), QStringLiteral("Use a password"));
        // A passkey needs no hint. Google is passed as a provider, link and password as a door.
        QVERIFY(Methods::hubHint(M::passkey).isEmpty());
        QCOMPARE(Methods::hubHint(M::google), (QList<Methods::QueryItem>{{"provider", "google"}}));
        QCOMPARE(Methods::hubHint(M::link), (QList<Methods::QueryItem>{{"door", "link"}}));
        QCOMPARE(Methods::hubHint(M::password), (QList<Methods::QueryItem>{{"door", "password"}}));
    }
};

QTEST_MAIN(tst_KestranoSignInMethod)
#include "tst_KestranoSignInMethod.moc"
