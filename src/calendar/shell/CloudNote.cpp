/*
 * Builds and paints a card with a headline and a button in its first row and a detail text below.
 * setBehind() turns an account list into both texts and the accessible name, while behindKey()
 * condenses such a list into one string that can be compared. Child widgets draw the texts and the
 * button; paintEvent() draws the card and its symbol, which sits in a gap the constructor leaves.
 * Gap and symbol are sized by the same constants and must stay in step.
 */
#include "calendar/shell/CloudNote.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int notePad = 10;
constexpr qreal noteSymbol = 11;
} // namespace

CloudNote::CloudNote(std::function<void()> onGotIt, QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(notePad, notePad, notePad, notePad);
    column->setSpacing(5);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    // Leaves 11 + 2 = 13 pixels free, the width of the box in which paintEvent() draws the symbol.
    first->addSpacing(int(noteSymbol) + 2);
    // Both texts start empty and stay so until setBehind() is called.
    m_headline = new ChromeText(QString(), ChromePaint::font(12, QFont::DemiBold), Theme::ink(), this);
    m_headline->setWrap(true, 2);
    first->addWidget(m_headline, 1, Qt::AlignTop);
    first->addSpacing(4);
    ChromeButton::Face face;
    face.text = QStringLiteral("Got it");
    face.font = ChromePaint::font(11, QFont::DemiBold);
    face.ink = Theme::accentInk();
    m_gotIt = new ChromeButton(face, this);
    // The connection holds its own copy of the callback, which may be empty. A click does nothing
    // else: the note neither hides nor changes itself.
    connect(m_gotIt, &QAbstractButton::clicked, this, [onGotIt] {
        if (onGotIt) onGotIt();
    });
    first->addWidget(m_gotIt, 0, Qt::AlignTop);
    column->addLayout(first);
    m_detail = new ChromeText(QString(), ChromePaint::font(11), Theme::ink2(), this);
    m_detail->setWrap(true);
    column->addWidget(m_detail);
}

QString CloudNote::headline(const CloudFill::AccountList &behind)
{
    // Counts are summed over the accounts, so 3 and 1 read "4 events". Only a total of 1 takes the
    // singular; an empty list reads "0 events".
    qint64 total = 0;
    for (const CloudFill::AccountCount &account : behind)
        total += account.count;
    return QStringLiteral("%1 %2 filled in by Tessel Calendar")
        .arg(total)
        .arg(total == 1 ? QStringLiteral("event") : QStringLiteral("events"));
}

QString CloudNote::detail(const CloudFill::AccountList &behind)
{
    QStringList names;
    for (const CloudFill::AccountCount &account : behind)
        names.append(account.account);
    // The device's own calendar, as every text of the window names it.
    const QString device = Platform::isMac() ? QStringLiteral("this computer's calendar")
                                             : QStringLiteral("this device's Calendar");
    // Both values go in through one arg() call, which does not scan inserted text again. An
    // account named "%2" would therefore show as it is, where chained calls would replace it.
    return QStringLiteral(
               "Tessel Calendar filled in events for %1 from your Tessel account while %2 catches up. "
               "It's automatic.")
        .arg(names.join(QStringLiteral(" and ")), device);
}

QString CloudNote::behindKey(const CloudFill::AccountList &behind)
{
    // Order and counts are both part of the key: the same accounts in another order, or one count
    // changed, give a different string.
    QStringList pairs;
    for (const CloudFill::AccountCount &account : behind)
        pairs.append(account.account + QLatin1Char('=') + QString::number(account.count));
    return pairs.join(QLatin1Char(','));
}

void CloudNote::setBehind(const CloudFill::AccountList &behind)
{
    m_headline->setText(headline(behind));
    m_detail->setText(detail(behind));
    // Read back from the two texts, so this has to follow their setText() calls.
    setAccessibleName(m_headline->text() + QStringLiteral(". ") + m_detail->text());
    updateGeometry();
}

int CloudNote::heightForWidth(int width) const
{
    // The layout adds its margins and spacing to the heights of the wrapped texts, so a narrower
    // card comes out taller.
    return layout()->heightForWidth(width);
}

void CloudNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ChromePaint::rounded(painter, QRectF(rect()), 10,
                         ChromePaint::color(Theme::accentSoft().withAlpha(0.45), this),
                         ChromePaint::color(Theme::line(), this));
    // The box is one headline line high, which keeps the symbol beside the first line when the
    // headline wraps onto two. This font must match the one given to `m_headline`.
    const qreal lineHeight = QFontMetricsF(ChromePaint::font(12, QFont::DemiBold)).height();
    SymbolImage::draw(painter, QStringLiteral("checkmark.icloud"),
                      QRectF(notePad, notePad, noteSymbol + 2, lineHeight), noteSymbol + 2,
                      ChromePaint::color(Theme::accentInk(), this));
}

} // namespace tessel::calendar
