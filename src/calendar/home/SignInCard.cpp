/*
 * Paints a warning card and decides when it is visible. The state is the problem list the card
 * holds plus one string in Defaults: shown() compares the two, and follow() carries the answer
 * over to visibility, accessible name and layout. A new list and a change of the stored string
 * both end in follow(). The same measuring helpers serve heightFor(), placeButtons() and
 * paintEvent(), so a font or spacing changed in one of these must change in the others too, or the
 * contents no longer fill the height that was reserved.
 */
#include "calendar/home/SignInCard.h"

#include "calendar/home/HomeButton.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
QFont signInTitleFont()
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
}
QFont signInLineFont()
{
    return Theme::font(Theme::TextStyle::footnote);
}
// Side of the square icon: one line of the title3 font, rounded up. It also shifts the text
// column, through textLeft().
qreal signInIconSize()
{
    return std::ceil(QFontMetricsF(Theme::font(Theme::TextStyle::title3)).height());
}
// Rounded up to a whole number so that the stacked lines add up to the same height in heightFor()
// and in paintEvent().
qreal signInLine(const QFont &font)
{
    return std::ceil(QFontMetricsF(font).height());
}
} // namespace

SignInCard::SignInCard(const QList<SyncProblem> &problems, std::function<void()> onShow, QWidget *parent)
    : QWidget(parent), m_problems(problems), m_onShow(std::move(onShow))
{
    setObjectName(QStringLiteral("SignInCard"));
    // The height is not free: it follows from the width through heightForWidth(), since a narrower
    // card may wrap the names onto a second line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    HomeButton::Look plain;
    plain.ink = Theme::ink2();
    plain.font = signInTitleFont();
    m_dismiss = new HomeButton(QStringLiteral("Dismiss"), plain, this);
    HomeButton::Look strong = plain;
    strong.fill = Theme::accent();
    strong.ink = Theme::onAccent();
    m_show = new HomeButton(QStringLiteral("Show Errors"), strong, this);
    // The click only stores the key; the card hides when the changed signal connected below
    // reaches follow(). The list is read at the click, so the dismissal covers the accounts held
    // then, not those given to the constructor.
    connect(m_dismiss, &QAbstractButton::clicked, this,
            [this] { Defaults::standard().setValue(QLatin1String(dismissedKey), key(m_problems)); });
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        Usage::record(Usage::Feature::signInCard);
        if (m_onShow) m_onShow();
    });
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &changed) {
        if (changed == QLatin1String(dismissedKey)) follow();
    });
    // Last, because showing the widget can ask for its size, which reads both buttons.
    follow();
}

// Sorting makes the key independent of the order in which problems arrive: "Work" then "Home" and
// "Home" then "Work" both give "Home,Work". Repeated names are kept, so a second problem on the
// same account makes a different key.
QString SignInCard::key(const QList<SyncProblem> &problems)
{
    QStringList names;
    for (const SyncProblem &problem : problems)
        names << problem.account;
    // Plain code-point order, as a byte-wise comparison would give, never the locale's.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    return names.join(QLatin1Char(','));
}

QString SignInCard::dismissed()
{
    return Defaults::standard().stringOr(QLatin1String(dismissedKey), QString());
}

// The emptiness test comes first, so an empty list never shows, whatever is stored.
bool SignInCard::shown() const
{
    return !m_problems.isEmpty() && dismissed() != key(m_problems);
}

// Only the step from a filled list to an empty one clears the stored key. A card that starts empty
// and is given another empty list leaves an earlier dismissal alone.
void SignInCard::setProblems(const QList<SyncProblem> &problems)
{
    const bool wasEmpty = m_problems.isEmpty();
    m_problems = problems;
    if (!wasEmpty && problems.isEmpty())
        Defaults::standard().setValue(QLatin1String(dismissedKey), QString());
    follow();
}

QString SignInCard::title() const
{
    if (m_problems.size() == 1) return QStringLiteral("Sign in again to keep syncing");
    return QStringLiteral("%1 accounts need a sign-in").arg(m_problems.size());
}

// Keeps the order of the list, unlike key(), which sorts.
QString SignInCard::names() const
{
    QStringList names;
    for (const SyncProblem &problem : m_problems)
        names << problem.account;
    return names.join(QStringLiteral(", "));
}

void SignInCard::follow()
{
    const bool show = shown();
    setAccessibleName(show ? title() : QString());
    setVisible(show);
    // Needed even when visibility stays the same: other names can wrap to another number of lines
    // and so change the height.
    updateGeometry();
    update();
}

// Left edge of the text column: 16 + 14 + icon + 12, so 66 for an icon of 24.
qreal SignInCard::textLeft() const
{
    return outerPadX + pad + signInIconSize() + messageSpacing;
}

int SignInCard::buttonsBeside() const
{
    return m_dismiss->sizeHint().width() + spacing + m_show->sizeHint().width();
}

// With an icon of 24, a width of 360 leaves 360 - 66 - 14 - 16 = 264 for text. The compact form
// gives up a further 12 plus the width of both buttons. The result can be negative on a very
// narrow card.
qreal SignInCard::textRoom(int width, bool compact) const
{
    const qreal room = width - textLeft() - pad - outerPadX;
    return compact ? room - messageSpacing - buttonsBeside() : room;
}

// Both the height and the painting take their lines from here, so they agree on the count for the
// same width and form.
QStringList SignInCard::nameLines(int width, bool compact) const
{
    return TextLines::wrap(names(), signInLineFont(), textRoom(width, compact), namesLines);
}

void SignInCard::setCompact(bool compact)
{
    if (m_compact == compact) return;
    m_compact = compact;
    updateGeometry();
    // Placed here directly, because a change of form that leaves the size as it was brings no
    // resize event.
    placeButtons();
    update();
}

bool SignInCard::compactFits(int width) const
{
    return textRoom(width, true) >= QFontMetricsF(signInTitleFont()).horizontalAdvance(title());
}

// Example with a title line of 18, name and footnote lines of 16, two name lines and buttons of
// 30: the text is 18 + 3 + 32 + 3 + 16 = 72. Under the message the buttons make it 72 + 10 + 30 +
// 40 = 152; beside it, 72 + 40 = 112.
int SignInCard::heightFor(int width, bool compact) const
{
    if (!shown()) return 0;
    const qreal text = signInLine(signInTitleFont()) + textSpacing +
                       nameLines(width, compact).size() * signInLine(signInLineFont()) + textSpacing +
                       signInLine(signInLineFont());
    const qreal message = std::max(signInIconSize(), text);
    const qreal buttons = std::max(m_dismiss->sizeHint().height(), m_show->sizeHint().height());
    const qreal content = compact ? std::max(message, buttons) : message + spacing + buttons;
    return int(std::ceil(content)) + 2 * pad + 2 * outerPadY;
}

QSize SignInCard::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void SignInCard::resizeEvent(QResizeEvent *)
{
    placeButtons();
}

// At a width of 360 the stacked form starts at 30 and has a room of 300, so each button is 145
// wide; the second starts at 185 and ends at 330, the right padding's edge.
void SignInCard::placeButtons()
{
    const int left = outerPadX + pad;
    const int room = width() - 2 * (outerPadX + pad);
    const int buttonHeight = std::max(m_dismiss->sizeHint().height(), m_show->sizeHint().height());
    if (m_compact) {
        // At the trailing end, each as wide as its text, centred on the card's height.
        const int y = (height() - buttonHeight) / 2;
        const int showWidth = m_show->sizeHint().width();
        const int showLeft = width() - outerPadX - pad - showWidth;
        const int dismissWidth = m_dismiss->sizeHint().width();
        m_show->setGeometry(showLeft, y, showWidth, buttonHeight);
        m_dismiss->setGeometry(showLeft - spacing - dismissWidth, y, dismissWidth, buttonHeight);
        return;
    }
    // Kept from going negative when the card is narrower than its paddings and the gap.
    const int each = std::max(0, (room - spacing) / 2);
    const int y = height() - outerPadY - pad - buttonHeight;
    m_dismiss->setGeometry(left, y, each, buttonHeight);
    m_show->setGeometry(left + each + spacing, y, each, buttonHeight);
}

void SignInCard::paintEvent(QPaintEvent *)
{
    if (!shown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The half-point inset centres the one-point border on whole pixels, so it stays sharp and
    // inside the margins.
    const QRectF card =
        QRectF(rect()).adjusted(outerPadX + 0.5, outerPadY + 0.5, -outerPadX - 0.5, -outerPadY - 0.5);
    painter.setPen(QPen(Theme::now().withAlpha(0.45).resolve(pal), 1));
    painter.setBrush(Theme::card().resolve(pal));
    painter.drawRoundedRect(card, Theme::radius, Theme::radius);

    const qreal icon = signInIconSize();
    const qreal top = outerPadY + pad;
    SymbolImage::draw(painter, QStringLiteral("exclamationmark.triangle.fill"),
                      QRectF(outerPadX + pad, top, icon, icon), icon, Theme::now().resolve(pal));
    const qreal x = textLeft();
    const qreal room = textRoom(width(), m_compact);
    // From here y advances by the same terms that heightFor() sums: title, gap, name lines, gap,
    // footnote.
    qreal y = top;
    const qreal titleH = signInLine(signInTitleFont());
    painter.setFont(signInTitleFont());
    painter.setPen(Theme::ink().resolve(pal));
    painter.drawText(QRectF(x, y, room, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                     TextLines::elided(title(), signInTitleFont(), room));
    y += titleH + textSpacing;
    const qreal lineH = signInLine(signInLineFont());
    painter.setFont(signInLineFont());
    painter.setPen(Theme::ink2().resolve(pal));
    for (const QString &line : nameLines(width(), m_compact)) {
        painter.drawText(QRectF(x, y, room, lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineH;
    }
    y += textSpacing;
    painter.setPen(Theme::muted().resolve(pal));
    painter.drawText(QRectF(x, y, room, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                     TextLines::elided(footnote(), signInLineFont(), room));
}

} // namespace tessel::calendar
