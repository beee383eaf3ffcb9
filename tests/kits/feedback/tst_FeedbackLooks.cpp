/*
 * Draws the feedback views in chosen states and examines both the live widgets and a picture of
 * them. Each test sets the appearance where it matters, prepares the server's replies, shows the
 * view, brings it into a state and then hands it to looksShot and looksWhole. The geometry checks
 * use the widgets themselves, while the contrast check needs the picture to learn what lies under
 * a label. Both must therefore see the same state, with nothing changed between the shot and the
 * check.
 */
#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackIntentCard.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackSentView.h"
#include "kits/feedback/FeedbackSettingsSection.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "platform/Appearance.h"
#include "support/ColourContrast.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;

namespace {
// The ink a label's text is drawn in, laid over what lies under it.
QColor looksInk(const QLabel *label, const QColor &under)
{
    // The text colour may be translucent, so its own value says little about what is seen. Each
    // channel is mixed by alpha: black at 0.5 over white comes out as mid grey, 0.5.
    const QColor ink = label->palette().color(QPalette::WindowText);
    const double alpha = ink.alphaF();
    return QColor::fromRgbF(float(ink.redF() * alpha + under.redF() * (1 - alpha)),
                            float(ink.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(ink.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// Every shown part lies whole inside its parent (a scrolled column inside its viewport's width only),
// every label has the room its text asks for, and every label reads against what is drawn under it.
void looksWhole(QWidget *root, const QImage &picture, const QString &where)
{
    // The search goes through all levels, and each part is measured against its direct parent. A
    // failed QVERIFY2 leaves only this function: the calling test is marked as failed but runs on.
    const QList<QWidget *> parts = root->findChildren<QWidget *>();
    for (QWidget *part : parts) {
        if (!part->isVisibleTo(root) || part->isWindow()) continue;
        QWidget *parent = part->parentWidget();
        const QString name =
            where + QStringLiteral(": ") + QString::fromLatin1(part->metaObject()->className()) +
            QLatin1Char(' ') + part->objectName() + QLatin1Char(' ') +
            (qobject_cast<QLabel *>(part) ? qobject_cast<QLabel *>(part)->text() : QString());
        // True for the widget a scroll area scrolls: its parent is the viewport. Its height may
        // exceed the view, so only the width is held to it; parts deeper inside the column are
        // checked against their own parents as usual.
        const bool scrolled = parent && qobject_cast<QScrollArea *>(parent->parentWidget()) &&
                              parent == qobject_cast<QScrollArea *>(parent->parentWidget())->viewport();
        if (scrolled) {
            QVERIFY2(part->width() <= parent->width(),
                     qPrintable(name + QStringLiteral(" is wider than its view")));
        } else if (parent) {
            // The geometry is in the parent's coordinates, which is why it is compared with rect()
            // and not with the parent's geometry().
            QVERIFY2(parent->rect().contains(part->geometry()),
                     qPrintable(name + QStringLiteral(" is clipped: %1,%2 %3x%4 in %5x%6")
                                           .arg(part->x())
                                           .arg(part->y())
                                           .arg(part->width())
                                           .arg(part->height())
                                           .arg(parent->width())
                                           .arg(parent->height())));
        }
        // Siblings never lie over one another; an overlay that lets clicks through (the prompt) may.
        if (parent && !part->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            for (QObject *other : parent->children()) {
                auto *sibling = qobject_cast<QWidget *>(other);
                if (!sibling || sibling == part || !sibling->isVisibleTo(root) || sibling->isWindow() ||
                    sibling->testAttribute(Qt::WA_TransparentForMouseEvents))
                    continue;
                // Touching edges are no overlap: a part at x 0 and 10 wide covers 0 to 9, so a
                // neighbour may start at 10.
                QVERIFY2(!part->geometry().intersects(sibling->geometry()),
                         qPrintable(name + QStringLiteral(" overlaps ") +
                                    QString::fromLatin1(sibling->metaObject()->className())));
            }
        }
        auto *label = qobject_cast<QLabel *>(part);
        // Labels set to rich text are left out of the size and contrast checks, but have already
        // passed those for clipping and overlap.
        if (!label || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        // A wrapping label is short of room when its height is less than its lines need at the
        // present width; a single line when its width is.
        if (label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(name + QStringLiteral(" has too little height")));
        else
            QVERIFY2(label->width() >= label->sizeHint().width(),
                     qPrintable(name + QStringLiteral(" is cut")));
        // The top right pixel stands for the ground, as text seldom reaches it. The picture is in
        // device pixels, so the point is scaled: at a ratio of 2, x 99 becomes 198.
        const QPoint corner = label->mapTo(root, QPoint(label->width() - 1, 0)) * picture.devicePixelRatio();
        // A label scrolled out of the picture has no pixel to sample, so its contrast is not
        // judged in this shot.
        if (!picture.rect().contains(corner)) continue;
        const QColor under = picture.pixelColor(corner);
        // The ink is mixed over the sampled ground first, so a faint translucent text is measured
        // as faint.
        const double contrast = test::contrastRatio(looksInk(label, under), under);
        QVERIFY2(contrast >= 3.0, qPrintable(name + QStringLiteral(" reads poorly: contrast ") +
                                             QString::number(contrast, 'f', 2)));
    }
}

QImage looksShot(QWidget *root, const QString &name)
{
    const QImage picture = root->grab().toImage();
    const QByteArray folder = qgetenv("TESSEL_FEEDBACK_SHOTS");
    // The folder must exist already, as saving an image does not create it. The picture is
    // returned either way, so the checks do not depend on the variable.
    if (!folder.isEmpty())
        picture.save(QString::fromUtf8(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    return picture;
}

// The intent, appearance and state all go into the name, so the shots of different rows do not
// overwrite one another.
QString looksName(FeedbackIntent intent, bool dark, const char *state)
{
    return QStringLiteral("composer-%1-%2-%3")
        .arg(intent.id(), dark ? QStringLiteral("dark") : QStringLiteral("light"),
             QString::fromLatin1(state));
}
} // namespace

// The composer, its sent face and the settings section as they are drawn, light and dark: nothing
// clipped or cut, every text readable on what lies under it. TESSEL_FEEDBACK_SHOTS=<folder> keeps the
// pictures.
class tst_FeedbackLooks : public QObject
{
    Q_OBJECT
private slots:
    void composer_data();
    void composer();
    void sending_data();
    void sending();
    void shortComposer();
    void sent_data();
    void sent();
    void settingsSection_data();
    void settingsSection();
};

void tst_FeedbackLooks::composer_data()
{
    QTest::addColumn<FeedbackIntent>("intent");
    QTest::addColumn<bool>("dark");
    // One row for each pairing of intent and appearance.
    for (const FeedbackIntent intent : FeedbackIntent::allCases())
        for (const bool dark : {false, true})
            QTest::addRow("%s %s", qPrintable(intent.id()), dark ? "dark" : "light") << intent << dark;
}

void tst_FeedbackLooks::composer()
{
    QFETCH(FeedbackIntent, intent);
    QFETCH(bool, dark);
    // Declared before the view so that it is in force while the view is built and, as locals are
    // destroyed in reverse order, until the view is gone.
    const Appearance::Scope appearance(dark);
    FeedbackWorld world;
    // The refusal is wanted: it brings up the error row examined in the second half.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json("{}", 500));
    FeedbackView view(intent, test::composerJpeg());
    view.resize(FeedbackView::idealWidth, FeedbackView::idealHeight);
    view.show();
    // Layout and visibility are settled only once the window is shown, and the measurements below
    // depend on both.
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    looksWhole(&view, looksShot(&view, looksName(intent, dark, "unavailable")),
               QStringLiteral("unavailable"));
    QVERIFY(view.form()->hint()->isVisible());
    // The prompt lies where the first typed line will start.
    QPlainTextEdit *editor = view.form()->messageEditor();
    // In an empty editor the cursor stands where the first letter will go. Its rectangle is in
    // viewport coordinates, so both points are mapped to the view before they are compared.
    const QPoint typed = editor->viewport()->mapTo(&view, editor->cursorRect().topLeft());
    QLabel *promptLabel = view.form()->prompt();
    // A label taller than its text centres the text unless it is held to the top.
    const int slack = promptLabel->height() - promptLabel->heightForWidth(promptLabel->width());
    // With a label 60 high and text needing 20, the slack is 40 and centred text starts at 20;
    // text held to the top starts at 0.
    const int textTop = (promptLabel->alignment() & Qt::AlignTop) ? 0 : slack / 2;
    const QPoint prompt = promptLabel->mapTo(&view, QPoint(0, textTop));
    QVERIFY2(std::abs(typed.x() - prompt.x()) <= 2 && std::abs(typed.y() - prompt.y()) <= 2,
             qPrintable(QStringLiteral("typed at %1,%2, prompt at %3,%4")
                            .arg(typed.x())
                            .arg(typed.y())
                            .arg(prompt.x())
                            .arg(prompt.y())));

    test::composerType(view, QStringLiteral("The week view could show week numbers in the left gutter."));
    // True although the server answers 500, so the result does not mean that the report was
    // accepted; the error row shows that it was not.
    QVERIFY(test::composerSend(view));
    QVERIFY(view.form()->errorRow()->isVisible());
    // The row may lie outside the visible part of the column, where its contrast would not be
    // sampled.
    view.form()->scrollArea()->ensureWidgetVisible(view.form()->errorRow());
    looksWhole(&view, looksShot(&view, looksName(intent, dark, "error")), QStringLiteral("error"));
    // The three cards share the width and each shows its whole label.
    for (const FeedbackIntent each : FeedbackIntent::allCases()) {
        FeedbackIntentCard *card = view.form()->card(each);
        QVERIFY(card->width() >= card->sizeHint().width());
        // One pixel of difference is allowed because a width need not divide evenly: 100 over
        // three gives 34, 33 and 33.
        QVERIFY(std::abs(card->width() - view.form()->card(FeedbackIntent::idea)->width()) <= 1);
    }
}

void tst_FeedbackLooks::sending_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

void tst_FeedbackLooks::sending()
{
    QFETCH(bool, dark);
    const Appearance::Scope appearance(dark);
    FeedbackWorld world;
    // With no answer the request stays open, which holds the view in its sending state while it is
    // drawn.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::noAnswer());
    FeedbackView view(FeedbackIntent::bug);
    view.resize(FeedbackView::idealWidth, FeedbackView::idealHeight);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    test::composerType(view, QStringLiteral("The alarm rang twice."));
    QTest::mouseClick(view.form()->sendButton(), Qt::LeftButton);
    // Checked straight after the click, without waiting: the state must change with the click, not
    // with the first network event.
    QVERIFY(view.state().sending);
    FeedbackProminentButton *send = view.form()->sendButton();
    // The button's size hint is read while sending, so the room it has must suit what it shows
    // now, not only its resting label.
    QVERIFY(send->width() >= send->sizeHint().width());
    looksWhole(&view, looksShot(&view, looksName(FeedbackIntent::bug, dark, "sending")),
               QStringLiteral("sending"));
}

void tst_FeedbackLooks::shortComposer()
{
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json("{}", 500));
    FeedbackView view(FeedbackIntent::idea, test::composerJpeg());
    // The smallest height, together with the picture and the error row after the refused send,
    // makes the column too tall for its view.
    view.resize(FeedbackView::idealWidth, FeedbackView::minimumHeight);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    test::composerType(view, QStringLiteral("Week numbers"));
    QVERIFY(test::composerSend(view));
    QScrollArea *scroll = view.form()->scrollArea();
    // Without something to scroll, the top and bottom shots would show the same thing and the test
    // would prove nothing.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // The editor keeps at least its 120 points when the column has to scroll.
    QVERIFY(view.form()->messageEditor()->height() >= 120);
    looksWhole(&view, looksShot(&view, QStringLiteral("composer-idea-light-560-top")),
               QStringLiteral("560 top"));
    // The second pass reaches labels whose corners lay below the first picture and so went without
    // a contrast check.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    looksWhole(&view, looksShot(&view, QStringLiteral("composer-idea-light-560-bottom")),
               QStringLiteral("560 bottom"));
}

void tst_FeedbackLooks::sent_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("note");
    QTest::addRow("light, note") << false << true;
    QTest::addRow("dark, note") << true << true;
    QTest::addRow("light, no note") << false << false;
    QTest::addRow("dark, no note") << true << false;
}

void tst_FeedbackLooks::sent()
{
    QFETCH(bool, dark);
    QFETCH(bool, note);
    const Appearance::Scope appearance(dark);
    FeedbackWorld world;
    // The picture is refused while the report itself succeeds: the view must still turn to its
    // sent face, with a note only if there was a picture to lose.
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json("{}", 500));
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"TC-4821"})"));
    // Both kinds of row get the same server replies; the picture alone decides whether the note
    // appears.
    FeedbackView view(FeedbackIntent::idea,
                      note ? std::optional<QByteArray>(test::composerJpeg()) : std::nullopt);
    view.resize(FeedbackView::idealWidth, FeedbackView::idealHeight);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    test::composerType(view, QStringLiteral("Week numbers"));
    view.setContact(QStringLiteral("ana@example.org"));
    QVERIFY(test::composerSend(view));
    // The sent face is tested for null first, as the lines below use it and QVERIFY leaves the
    // test on failure.
    QVERIFY(view.sentView());
    QCOMPARE(view.sentView()->noteRow()->isVisible(), note);
    // The seal's scale changes over time, so the shot waits for its final value instead of
    // catching it on the way.
    QTRY_COMPARE(view.sentView()->seal()->scale(), 1.0);
    const QString name = QStringLiteral("sent-%1-%2").arg(dark ? "dark" : "light", note ? "note" : "plain");
    looksWhole(&view, looksShot(&view, name), name);
}

void tst_FeedbackLooks::settingsSection_data()
{
    // Called as a plain function, it adds its light and dark rows to the table of the test now
    // being prepared.
    sending_data();
}

void tst_FeedbackLooks::settingsSection()
{
    QFETCH(bool, dark);
    const Appearance::Scope appearance(dark);
    FeedbackWorld world;
    QWidget page;
    QPalette ground = page.palette();
    // The section is drawn on the page, so the page takes the feedback window's colour; contrast
    // is then measured on that ground. The colour is resolved after the appearance is set, or a
    // dark row would get the wrong one.
    ground.setColor(QPalette::Window, FeedbackLook::resolve(FeedbackLook::windowBackground));
    page.setPalette(ground);
    page.setAutoFillBackground(true);
    auto *section = new FeedbackSettingsSection(&page);
    // The section gets just the height it asks for, so a hint that is too small shows up as
    // clipped or cut parts.
    section->setGeometry(16, 16, 360, section->sizeHint().height());
    // A margin of 16 on each side: 16 + 360 + 16 = 392 across, and 32 added to the height.
    page.resize(392, section->height() + 32);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, tessel::test::mustComeMs));
    const QString name = QStringLiteral("settings-%1").arg(dark ? "dark" : "light");
    looksWhole(&page, looksShot(&page, name), name);
}

// Widgets and their pictures need a full application object, so the main without a GUI will not do
// here.
QTEST_MAIN(tst_FeedbackLooks)
#include "tst_FeedbackLooks.moc"
