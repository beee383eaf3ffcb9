/*
 * Runs the choice of contact address against real settings stores: rows of stored values go in,
 * and the address that comes out is compared. Stored candidates are tried in a fixed order and an
 * unusable one is passed over, not treated as the end of the search. An address assigned for the
 * run stands before all of them until it is emptied again. The tests that touch settings build a
 * FeedbackWorld first and count on starting with nothing stored or assigned.
 */
#include "FeedbackTestKit.h"
#include "kits/account/KestranoPro.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackContact.h"
#include "platform/Defaults.h"

#include <QTest>

using namespace tessel;
using tessel::test::FeedbackWorld;

// The contact address a report offers: found among the settings other parts leave, assigned for a
// run, remembered after a send.
class tst_FeedbackContact : public QObject
{
    Q_OBJECT
private slots:
    void theAccountClientsKeyComesFirst();
    void resolve_data();
    void resolve();
    void resolveWithGivenKeysReadsOnlyThose();
    void assignedAddressWinsAndEmptyResolvesAgain();
    void remember_data();
    void remember();
};

void tst_FeedbackContact::theAccountClientsKeyComesFirst()
{
    // The order is the priority, so it is compared as a whole list. The remembered address is not
    // in this list; it has its own key, which the default lookup reads before these.
    QCOMPARE(FeedbackContact::contactEmailDefaultsKeys(),
             (QStringList{QString::fromLatin1(KestranoPro::emailDefaultsKey), "kestranoAccountEmail",
                          "account.email", "signedInEmail"}));
    // Spelled out because addresses stored by earlier runs lie under this text; another key would
    // no longer find them.
    QCOMPARE(QString::fromLatin1(FeedbackContact::rememberedContactKey),
             QStringLiteral("feedback.contact.email"));
}

void tst_FeedbackContact::resolve_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("expected");
    // The ends are trimmed before the address is judged, or this one would fall to the rule
    // against blanks inside.
    QTest::addRow("a remembered address with blanks and a line break is trimmed")
        << QVariantMap{{"feedback.contact.email", "  ada@example.com \n"}} << "ada@example.com";
    QTest::addRow("one beginning with @ is skipped for the next key")
        << QVariantMap{{"feedback.contact.email", "@example.com"},
                       {"kestrano.account.email", "bob@example.com"}}
        << "bob@example.com";
    // Trimming cannot mend a blank in the middle, so the search runs on to signedInEmail, the last
    // key of the list.
    QTest::addRow("one with a blank inside is skipped for the next key")
        << QVariantMap{{"feedback.contact.email", "ada @example.com"}, {"signedInEmail", "cy@example.com"}}
        << "cy@example.com";
    // The map is sorted by key, so signedInEmail is written last here; the order of the keys
    // decides, not the latest write.
    QTest::addRow("the account client's key before signedInEmail")
        << QVariantMap{{"signedInEmail", "s@example.io"}, {"kestrano.account.email", "a@example.io"}}
        << "a@example.io";
    QTest::addRow("the remembered address before the account's")
        << QVariantMap{{"kestrano.account.email", "a@example.io"}, {"feedback.contact.email", "r@example.io"}}
        << "r@example.io";
    QTest::addRow("a value that is not text is skipped")
        << QVariantMap{{"feedback.contact.email", 42}, {"kestranoAccountEmail", "k@example.io"}}
        << "k@example.io";
    // There is text before the @ but no dot, and no other key to fall back on.
    QTest::addRow("without a dot nothing resolves") << QVariantMap{{"account.email", "ada@localhost"}} << "";
    QTest::addRow("nothing stored") << QVariantMap() << "";
}

void tst_FeedbackContact::resolve()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, expected);
    FeedbackWorld world;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        Defaults::standard().setValue(it.key(), it.value());
    // Null and empty strings compare equal, so the rows expecting "" do not say which of the two
    // comes back.
    QCOMPARE(Feedback::resolveContactEmail(Defaults::standard()), expected);
    QCOMPARE(Feedback::contactEmail(), expected);
}

void tst_FeedbackContact::resolveWithGivenKeysReadsOnlyThose()
{
    FeedbackWorld world;
    // A store of its own shows that the lookup reads the one it is handed, not the standard one.
    Defaults &defaults = Defaults::suite(QStringLiteral("feedback-contact-test"));
    defaults.setValue(QStringLiteral("feedback.contact.email"), QStringLiteral("r@example.io"));
    defaults.setValue(QStringLiteral("work.email"), QStringLiteral(" w@example.io"));
    QCOMPARE(Feedback::resolveContactEmail(defaults, QStringList{"work.email"}),
             QStringLiteral("w@example.io"));
    // An empty list is not the same as leaving the argument out: no key is read, not even the
    // remembered one.
    QCOMPARE(Feedback::resolveContactEmail(defaults, QStringList()), QString());
    QCOMPARE(Feedback::resolveContactEmail(defaults), QStringLiteral("r@example.io"));
}

void tst_FeedbackContact::assignedAddressWinsAndEmptyResolvesAgain()
{
    FeedbackWorld world;
    Defaults::standard().setValue(QStringLiteral("signedInEmail"), QStringLiteral("s@example.io"));
    // An assigned address is neither trimmed nor checked: this one has no @ and keeps its leading
    // blank.
    Feedback::setContactEmail(QStringLiteral(" typed by hand"));
    QCOMPARE(Feedback::contactEmail(), QStringLiteral(" typed by hand"));
    Feedback::setContactEmail(QString());
    QCOMPARE(Feedback::contactEmail(), QStringLiteral("s@example.io"));
}

void tst_FeedbackContact::remember_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("remembered"); // empty: nothing changes
    QTest::addRow("a usable address is remembered trimmed") << " ada@example.com\n"
                                                            << "ada@example.com";
    QTest::addRow("without a dot nothing changes") << "ada@localhost"
                                                   << "";
    QTest::addRow("with a leading @ nothing changes") << "@example.com"
                                                      << "";
    QTest::addRow("with a blank inside nothing changes") << "ada @example.com"
                                                         << "";
    QTest::addRow("empty changes nothing") << ""
                                           << "";
}

void tst_FeedbackContact::remember()
{
    QFETCH(QString, address);
    QFETCH(QString, remembered);
    FeedbackWorld world;
    // The fallback makes a refused address visible: contactEmail() must then give this one.
    Defaults::standard().setValue(QStringLiteral("kestrano.account.email"),
                                  QStringLiteral("acct@example.io"));
    Feedback::rememberContact(address);
    const auto stored = Defaults::standard().stringValue(QStringLiteral("feedback.contact.email"));
    if (remembered.isEmpty()) {
        // The key must be absent, not present with an empty text.
        QCOMPARE(stored, std::nullopt);
        QCOMPARE(Feedback::contactEmail(), QStringLiteral("acct@example.io"));
    } else {
        QCOMPARE(stored, std::optional<QString>(remembered));
        QCOMPARE(Feedback::contactEmail(), remembered);
        // Remembered across runs too: the next run, with no address assigned, resolves it first.
        Feedback::setContactEmail(QString());
        QCOMPARE(Feedback::contactEmail(), remembered);
    }
}

QTEST_GUILESS_MAIN(tst_FeedbackContact)
#include "tst_FeedbackContact.moc"
