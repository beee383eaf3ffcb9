/*
 * Builds a sheet from a block of text and passes that text on by clipboard or mail composer. The
 * constructor splits the text into lines, shows them on a tinted card and looks for a link in the
 * last one, which decides whether there is a tile for copying it. Both copy actions meet in
 * copy(), which marks the tile, reports through the callback and asks for a delayed close. The
 * sheet never closes itself: it emits dismissRequested and leaves the closing to its presenter.
 * The callback must leave the sheet alive, since copying, sending and dismissing still use its
 * members afterwards.
 */
#include "calendar/sheets/ShareSheet.h"

#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetKeys.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/sheets/SheetScroll.h"
#include "calendar/shell/ShellDelay.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int shareSide = 20;
constexpr int shareTop = 14;
constexpr int shareBottom = 20;
constexpr int shareRowSpacing = 16;
constexpr int shareTileSpacing = 8;
constexpr int shareCloseReach = 8;
constexpr double shareTintOpacity = 0.14;
constexpr int shareBar = 4;
constexpr qreal shareCardRadius = 12;
constexpr int shareLineLimit = 2;

// The preview card: the tint at 14 % under the lines, its full colour as a bar down the leading edge.
class ShareCard : public QWidget
{
public:
    ShareCard(const std::optional<QColor> &tint, QWidget *parent) : QWidget(parent), m_tint(tint) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), shareCardRadius, shareCardRadius);
        // The clip rounds the fill and the bar alike, so the square bar follows the card's corners
        // on its side.
        painter.setClipPath(clip);
        // A tint that is missing or not a valid colour gives way to the accent.
        const QColor tint = m_tint && m_tint->isValid() ? *m_tint : SheetLook::color(Theme::accent(), this);
        QColor soft = tint;
        soft.setAlphaF(shareTintOpacity);
        painter.fillRect(rect(), soft);
        painter.fillRect(QRect(0, 0, shareBar, height()), tint);
    }

private:
    std::optional<QColor> m_tint;
};

// A line of the card cut to two lines at its width, the cut marked with an ellipsis.
class ShareLine : public ThemeLabel
{
public:
    // The whole text is kept apart from the label's own, which may be replaced by a cut one; later
    // cuts start from the whole, so a line that gets wider can show more again.
    ShareLine(const QString &text, QWidget *parent)
        : ThemeLabel(text, SheetLook::system(13), Theme::ink2(), parent), m_full(text)
    {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // After the policy: wrapping marks the policy as height-for-width.
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    [[nodiscard]] QString full() const { return m_full; }

    // Never more than two lines tall, whatever the whole text would take.
    int heightForWidth(int width) const override
    {
        return std::min(ThemeLabel::heightForWidth(width), twoLines());
    }
    QSize sizeHint() const override
    {
        const QSize hint = ThemeLabel::sizeHint();
        return {hint.width(), std::min(hint.height(), twoLines())};
    }
    // One line at least; how many more the width asks is the height for that width.
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {ThemeLabel::minimumSizeHint().width(),
                QFontMetrics(font()).lineSpacing() + m.top() + m.bottom()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ThemeLabel::resizeEvent(event);
        // The text is set just when the cut differs. Setting it asks for a new layout, which could
        // otherwise lead to another resize and the same work again.
        const QString cut = cutTo(width());
        if (cut != text()) setText(cut);
    }

private:
    // The height cap includes the margins: with a line spacing of 16 and no margins it is 32.
    [[nodiscard]] int twoLines() const
    {
        const QMargins m = contentsMargins();
        return shareLineLimit * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
    }

    // Lays out the whole text at the given width to find where the second line starts, keeps what
    // comes before that as it is, and shortens the rest to one line. If the lines of a long text
    // start at 0, 40 and 80, the first 40 characters stay and everything from 40 on is elided to
    // the width. A text of two lines or fewer comes back unchanged.
    [[nodiscard]] QString cutTo(int width) const
    {
        // Before the label has a width there is nothing to measure against.
        if (width <= 0) return m_full;
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> made;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The width settles how much text the line takes, so it has to be set before the next
            // line is created.
            line.setLineWidth(width);
            made.append(line);
        }
        layout.endLayout();
        if (made.size() <= shareLineLimit) return m_full;
        const QTextLine last = made[shareLineLimit - 1];
        const QString head = m_full.left(last.textStart());
        const QString rest = m_full.mid(last.textStart());
        // Runs of white space are collapsed first, so that they take no room from the words before
        // the ellipsis.
        return head + QFontMetrics(font()).elidedText(rest.simplified(), Qt::ElideRight, width);
    }

    QString m_full;
};

SheetButton::Look shareTileLook()
{
    SheetButton::Look look;
    look.shape = SheetButton::Look::Shape::tile;
    look.fill = Theme::accentSoft();
    look.ink = Theme::accentInk();
    look.captionInk = Theme::ink2();
    look.font = Theme::font(Theme::TextStyle::caption, QFont::Medium);
    look.symbolSize = 18;
    look.circle = 44;
    look.spacing = 5;
    return look;
}
} // namespace

ShareSheet::ShareSheet(const QString &text, const std::optional<QString> &file,
                       const std::optional<QColor> &tint, std::function<void(bool)> onDone, QWidget *parent)
    : QWidget(parent), m_text(text), m_file(file), m_tint(tint), m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("ShareSheet"));
    setFixedWidth(sheetWidth);
    SheetLook::ground(this);
    const QStringList shown = lines(text);
    // Settled once here; the link tile and copyLink() both depend on it.
    m_link = link(shown);

    // The close button reaches 8 beyond the trailing inset; every other row keeps the inset.
    auto *body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new SheetScroll(this);
    body->addWidget(scroll);
    auto *outer = new QVBoxLayout(scroll->page());
    // The right margin is 20 - 8 = 12, and the column below adds the 8 again, so its rows end 20
    // from the edge. The close button, 44 wide with a circle of 28, has (44 - 28) / 2 = 8 free on
    // each side, so its visible circle ends at 20 too.
    outer->setContentsMargins(shareSide, shareTop, shareSide - shareCloseReach, shareBottom);
    outer->setSpacing(shareRowSpacing);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new ThemeLabel(QStringLiteral("Share"), Theme::display(22, Theme::TextStyle::title),
                                     Theme::ink(), this));
    header->addStretch(1);
    SheetButton::Look close;
    close.shape = SheetButton::Look::Shape::circle;
    close.circle = 28;
    close.fill = Theme::card();
    close.border = Theme::line();
    close.ink = Theme::ink2();
    close.symbolSize = 11;
    close.minWidth = 44;
    close.minHeight = 44;
    m_close = new SheetButton({}, QStringLiteral("xmark"), close, this);
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, this, &ShareSheet::dismiss);
    header->addWidget(m_close);
    outer->addLayout(header);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, shareCloseReach, 0);
    column->setSpacing(shareRowSpacing);
    outer->addLayout(column);

    auto *card = new ShareCard(tint, this);
    auto *cardLines = new QVBoxLayout(card);
    // The left margin has to clear the bar the card paints: 17 leaves 13 between the bar and the
    // text.
    cardLines->setContentsMargins(17, 12, 14, 12);
    cardLines->setSpacing(3);
    // Text without lines still gives a headline, an empty one, so the card and shownLines() always
    // have a first entry.
    auto *headline =
        new ThemeLabel(shown.value(0), SheetLook::system(15, QFont::DemiBold), Theme::ink(), card);
    headline->setWordWrap(true);
    headline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cardLines->addWidget(headline);
    m_lineLabels.append(headline);
    // The first line is the headline above, which wraps without a limit; the others are cut to two
    // lines.
    for (qsizetype i = 1; i < shown.size(); ++i) {
        auto *line = new ShareLine(shown[i], card);
        cardLines->addWidget(line);
        m_lineLabels.append(line);
    }
    cardLines->addStretch(1);
    column->addWidget(card);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(shareTileSpacing);
    m_copyText =
        new SheetButton(QStringLiteral("Copy text"), QStringLiteral("doc.on.doc"), shareTileLook(), this);
    connect(m_copyText, &QAbstractButton::clicked, this, &ShareSheet::copyText);
    tiles->addWidget(m_copyText, 1, Qt::AlignTop);
    // Without a link the tile is not made and its pointer stays null, so code that uses it has to
    // check.
    if (m_link) {
        m_copyLink =
            new SheetButton(QStringLiteral("Copy link"), QStringLiteral("link"), shareTileLook(), this);
        connect(m_copyLink, &QAbstractButton::clicked, this, &ShareSheet::copyLink);
        tiles->addWidget(m_copyLink, 1, Qt::AlignTop);
    }
    m_send =
        new SheetButton(QStringLiteral("Send"), QStringLiteral("square.and.arrow.up"), shareTileLook(), this);
    // Looked up once, when the sheet is built; send() looks again at the moment of the click.
    m_send->setEnabled(canSend());
    connect(m_send, &QAbstractButton::clicked, this, &ShareSheet::send);
    tiles->addWidget(m_send, 1, Qt::AlignTop);
    // An equal stretch and an expanding width share the row evenly, whether it holds two tiles or
    // three.
    for (SheetButton *tile : {m_copyText, m_copyLink, m_send})
        if (tile) tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addLayout(tiles);

    if (m_file) {
        m_footnote = new ThemeLabel(QString::fromLatin1(footnoteText),
                                    Theme::font(Theme::TextStyle::footnote), Theme::muted(), this);
        m_footnote->setWordWrap(true);
        column->addWidget(m_footnote);
    }
    outer->addStretch(1);
    new SheetKeys(this, [this] { dismiss(); }, {});
}

QSize ShareSheet::sizeHint() const
{
    return {sheetWidth, QWidget::sizeHint().height()};
}

// A blank line between two others disappears, but a line of spaces is not empty and stays.
QStringList ShareSheet::lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Accepts the last line when it is a link as a whole; a link inside a longer sentence is not
// picked out.
std::optional<QUrl> ShareSheet::link(const QStringList &lines)
{
    if (lines.isEmpty()) return std::nullopt;
    const QString last = lines.last();
    // The scheme as written: QUrl would lower-case "HTTPS".
    const QString scheme = last.section(QLatin1Char(':'), 0, 0);
    // The comparison is case-sensitive. A line without a colon is compared whole, so the bare word
    // "https" gets past this test and is turned down below for having no host.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return std::nullopt;
    // Strict parsing refuses a malformed line instead of repairing it, so trailing words after a
    // space make it no link.
    const QUrl url(last, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url;
}

bool ShareSheet::canSend()
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(composer)).isEmpty();
}

// Gives the text as the labels show it, so a long line comes back cut, with its ellipsis.
QStringList ShareSheet::shownLines() const
{
    QStringList out;
    for (const ThemeLabel *label : m_lineLabels)
        out.append(label->text());
    return out;
}

// Shared end of both copies; `kind` is text or link, and anything but text marks the link tile.
// The clipboard is set before the tile says "Copied" and before the callback hears true.
void ShareSheet::copy(const QString &value, Copied kind)
{
    Platform::copy(value);
    m_copied = kind;
    SheetButton *tile = kind == Copied::text ? m_copyText : m_copyLink;
    if (tile) {
        tile->setText(QStringLiteral("Copied"));
        tile->setSymbol(QStringLiteral("checkmark"));
    }
    if (m_onDone) m_onDone(true);
    // The sheet may be closed and deleted during the delay, so the delayed call checks a guarded
    // pointer before it emits.
    const QPointer<ShareSheet> self(this);
    ShellDelay::after(closeDelayMs, this, [self] {
        if (self) emit self->dismissRequested();
    });
}

void ShareSheet::copyText()
{
    copy(m_text, Copied::text);
}

void ShareSheet::copyLink()
{
    // The encoded form goes to the clipboard, so a character outside ASCII in the path is copied
    // as percent escapes, not as the card shows it.
    if (m_link) copy(QString::fromUtf8(m_link->toEncoded()), Copied::link);
}

void ShareSheet::send()
{
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(composer));
    if (program.isEmpty()) return;
    // True is reported once the composer is found, before it is started.
    if (m_onDone) m_onDone(true);
    QStringList arguments{QStringLiteral("--body"), m_text};
    if (m_file) arguments << QStringLiteral("--attach") << *m_file;
    // The arguments go as a list, without a shell, so quotes and line breaks in the text arrive as
    // they are. The composer runs detached and outlives the sheet.
    QProcess::startDetached(program, arguments);
}

void ShareSheet::dismiss()
{
    // The result is reported before the signal, since the presenter may close the sheet in answer
    // to it.
    if (m_onDone) m_onDone(false);
    emit dismissRequested();
}

} // namespace tessel::calendar
