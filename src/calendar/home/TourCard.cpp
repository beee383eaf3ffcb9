/*
 * Builds the widgets of the walkthrough card once and refills them from `Tour` as the step or its
 * marks change. Button presses and typing go to `Tour`, whose signals come back: `indexChanged`
 * runs `stepChanged`, which loads the stored note, and `marksChanged` runs `refresh`, which sets
 * texts, button faces and visibility. `m_loading` keeps changes the card makes itself from being
 * taken for the user's. `heightChanged` tells the owner to measure and place the card again. The
 * card paints the backgrounds of the badge and the note field itself, beneath those children.
 */
#include "calendar/home/TourCard.h"

#include "calendar/home/Tour.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int tourCardRadius = 14;
constexpr int tourNoteRadius = 8;
constexpr int tourNotePadding = 8;
constexpr int tourCloseFrame = 44;
// The close button's frame reaches 10 points past its drawn slot on every side.
constexpr int tourCloseOverhang = 10;

// Sizes are rounded to whole pixels with halves going up, so 12.5 gives 13 and 9.5 gives 10. The
// floor of 1 is there because Qt does not accept a pixel size of zero or less.
QFont tourFont(qreal pixels, QFont::Weight weight, qreal spacing = 0)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    if (spacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QLabel *tourText(const QFont &font, QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Stores a resolved colour in the label's palette, which will not follow a later theme change by
// itself; `restyle` has to call this again.
void tourInk(QLabel *label, const DynamicColor &ink)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink.resolve(label->palette()));
    label->setPalette(palette);
}

ChromeButton::Face tourChoiceFace(const QString &title, const QString &symbol, bool on)
{
    ChromeButton::Face face;
    face.symbol = symbol;
    face.symbolSize = 12;
    face.text = title;
    face.font = tourFont(12.5, QFont::DemiBold);
    face.ink = on ? DynamicColor{Qt::white, Qt::white} : Theme::ink();
    face.shape = ChromeButton::Shape::capsule;
    // The symbol picks the fill of a chosen button: the checkmark gets `ok`, any other symbol
    // `now`. An unchosen one gets the ground colour and, below, a border.
    face.fill = on ? (symbol == QLatin1String("checkmark") ? Theme::ok() : Theme::now()) : Theme::ground();
    if (!on) face.border = Theme::line();
    face.padding = 12;
    face.minimum = QSize(0, 44);
    face.spacing = 5;
    return face;
}
} // namespace

TourCard::TourCard(Tour &tour, QWidget *parent) : QWidget(parent), m_tour(tour)
{
    setObjectName(QStringLiteral("TourCard"));
    setFixedWidth(cardWidth);
    // Mouse events the card leaves unhandled stop here instead of going on to the parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_kicker = tourText(tourFont(10.5, QFont::Bold, 0.8), this, false);
    m_kicker->setText(QStringLiteral("WHAT'S NEW"));
    m_badge = tourText(tourFont(9.5, QFont::Bold, 0.6), this, false);
    m_badge->setText(QStringLiteral("TODAY"));
    m_badge->setObjectName(QStringLiteral("TourBadge"));
    m_badge->setContentsMargins(6, 2, 6, 2);
    m_counter = tourText(tourFont(11, QFont::Medium), this, false);
    // Reserves 24 points in the header (44 less 10 on each side). The 44-point button is in no
    // layout and is laid over this slot by `placeClose`, so it does not make the header taller.
    m_closeSlot = new QWidget(this);
    m_closeSlot->setFixedSize(tourCloseFrame - 2 * tourCloseOverhang, tourCloseFrame - 2 * tourCloseOverhang);
    header->addWidget(m_kicker, 0, Qt::AlignVCenter);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_counter, 0, Qt::AlignVCenter);
    header->addWidget(m_closeSlot, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_title = tourText(tourFont(16, QFont::Bold), this);
    column->addWidget(m_title);

    // Fills the two label members through the references and returns the box around them, which
    // lets `refresh` hide a label and its text together.
    const auto block = [this](QLabel *&label, QLabel *&text, bool italic) {
        auto *box = new QWidget(this);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(3);
        label = tourText(tourFont(9.5, QFont::Bold, 0.7), box, false);
        QFont body = tourFont(13, QFont::Normal);
        body.setItalic(italic);
        text = tourText(body, box);
        layout->addWidget(label);
        layout->addWidget(text);
        return box;
    };
    m_youSaidBlock = block(m_youSaidLabel, m_youSaid, true);
    m_youSaidLabel->setText(QStringLiteral("YOU SAID"));
    column->addWidget(m_youSaidBlock);
    column->addWidget(block(m_changedLabel, m_changed, false));

    auto *tryRow = new QHBoxLayout;
    tryRow->setSpacing(6);
    m_hand = new QLabel(this);
    m_hand->setFixedSize(14, 16);
    m_try = tourText(tourFont(12.5, QFont::Medium), this);
    tryRow->addWidget(m_hand, 0, Qt::AlignTop);
    tryRow->addWidget(m_try, 1);
    column->addLayout(tryRow);

    m_verdictRow = new QWidget(this);
    auto *verdicts = new QHBoxLayout(m_verdictRow);
    verdicts->setContentsMargins(0, 0, 0, 0);
    verdicts->setSpacing(8);
    m_looksRight = new ChromeButton(
        tourChoiceFace(QStringLiteral("Looks right"), QStringLiteral("checkmark"), false), m_verdictRow);
    m_needsChange = new ChromeButton(
        tourChoiceFace(QStringLiteral("Needs a change"), QStringLiteral("pencil"), false), m_verdictRow);
    verdicts->addWidget(m_looksRight);
    verdicts->addWidget(m_needsChange);
    verdicts->addStretch(1);
    column->addWidget(m_verdictRow);

    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("TourNote"));
    m_note->setPlaceholderText(QStringLiteral("What should change?"));
    m_note->setFont(tourFont(13, QFont::Normal));
    m_note->setFrameShape(QFrame::NoFrame);
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Field and viewport fill no background, so the rounded field drawn in `paintEvent` shows
    // through.
    m_note->viewport()->setAutoFillBackground(false);
    m_note->setAutoFillBackground(false);
    m_note->document()->setDocumentMargin(tourNotePadding);
    m_note->setAccessibleName(QStringLiteral("What should change?"));
    column->addWidget(m_note);

    auto *nav = new QHBoxLayout;
    ChromeButton::Face back;
    back.text = QStringLiteral("Back");
    back.font = tourFont(13, QFont::DemiBold);
    back.ink = Theme::ink();
    back.shape = ChromeButton::Shape::capsule;
    back.border = Theme::line();
    back.padding = 16;
    back.minimum = QSize(0, 44);
    m_back = new ChromeButton(back, this);
    ChromeButton::Face forward;
    forward.text = QStringLiteral("Next");
    forward.font = tourFont(13, QFont::DemiBold);
    forward.ink = DynamicColor{Qt::white, Qt::white};
    forward.shape = ChromeButton::Shape::capsule;
    forward.fill = Theme::today();
    forward.padding = 18;
    forward.minimum = QSize(0, 44);
    m_forward = new ChromeButton(forward, this);
    nav->addWidget(m_back);
    nav->addStretch(1);
    nav->addWidget(m_forward);
    column->addLayout(nav);

    ChromeButton::Face close;
    close.symbol = QStringLiteral("xmark");
    close.symbolSize = 10;
    close.ink = Theme::muted();
    close.minimum = QSize(tourCloseFrame, tourCloseFrame);
    m_close = new ChromeButton(close, this);
    m_close->setLabel(QStringLiteral("Close the tour"));
    m_close->setToolTip(QStringLiteral("Close the tour (Settings, About replays it)"));

    Tour *t = &m_tour;
    connect(m_close, &QAbstractButton::clicked, this, [t] { t->finish(); });
    connect(m_back, &QAbstractButton::clicked, this, [t] { t->back(); });
    connect(m_forward, &QAbstractButton::clicked, this, [t] {
        if (t->index() == Tour::lastStep)
            t->finish();
        else
            t->next();
    });
    connect(m_looksRight, &QAbstractButton::clicked, this, [this] {
        // `mark` emits `marksChanged`, so `refresh` runs once while `m_writing` may still be true
        // and the note field still shows. Clearing the flag and refreshing again hides it. The
        // stored note is removed but the field keeps its text, so pressing "Needs a change" on the
        // same step stores that text again.
        m_tour.mark(m_stepID, QString::fromLatin1(Tour::looksRight), QString());
        m_writing = false;
        refresh();
    });
    connect(m_needsChange, &QAbstractButton::clicked, this, [this] {
        // Set before `mark`, whose signal already refreshes the card, so the field is showing by
        // the time it is given the focus.
        m_writing = true;
        m_tour.mark(m_stepID, QString::fromLatin1(Tour::needsChange), draft());
        refresh();
        m_note->setFocus(Qt::OtherFocusReason);
    });
    // Connected before the first `stepChanged`, so even the note loaded there passes through
    // `noteEdited`, where `m_loading` holds it back.
    connect(m_note, &QPlainTextEdit::textChanged, this, &TourCard::noteEdited);
    connect(m_note->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &TourCard::growNote);
    connect(&m_tour, &Tour::indexChanged, this, &TourCard::stepChanged);
    connect(&m_tour, &Tour::marksChanged, this, &TourCard::refresh);

    // A card made while a step is open shows what is stored for it.
    stepChanged();
    // Colours every label and the note field, so it has to come after all of them are made.
    restyle();
}

QString TourCard::draft() const
{
    return m_note->toPlainText();
}

int TourCard::measuredHeight() const
{
    // Wrapped labels make the height depend on the width, so the layout is asked for its height at
    // 380 points.
    return layout()->hasHeightForWidth() ? layout()->heightForWidth(cardWidth) : sizeHint().height();
}

void TourCard::stepChanged()
{
    const std::optional<int> index = m_tour.index();
    // Closing the tour leaves the card's contents and `m_stepID` as they were for the last open
    // step.
    if (!index || *index < 0 || *index > Tour::lastStep) return;
    m_stepID = Tour::steps().at(*index).id;
    m_writing = false;
    // `setPlainText` emits `textChanged` just as typing does. Without the flag, merely opening a
    // step could mark it "needs-change" and write the file.
    m_loading = true;
    m_note->setPlainText(m_tour.notes().value(m_stepID));
    m_loading = false;
    refresh();
}

void TourCard::noteEdited()
{
    if (m_loading) return;
    // Marking leads back to `refresh` through `marksChanged`. That must not set the note's text,
    // or the cursor would jump at each keystroke; only `stepChanged` fills the field.
    m_tour.mark(m_stepID, QString::fromLatin1(Tour::needsChange), draft());
}

void TourCard::refresh()
{
    const std::optional<int> index = m_tour.index();
    if (!index || *index < 0 || *index > Tour::lastStep) return;
    const TourStep &step = Tour::steps().at(*index);
    const bool first = *index == 0;
    const bool last = *index == Tour::lastStep;
    m_badge->setVisible(step.isNew);
    // The index counts from 0 and the counter from 1, so index 4 reads as card 5.
    m_counter->setText(QStringLiteral("%1 of %2").arg(*index + 1).arg(Tour::steps().size()));
    m_counter->setAccessibleName(m_counter->text());
    m_title->setText(step.title);
    m_youSaidBlock->setVisible(!first && !last);
    m_youSaid->setText(QStringLiteral("“%1”").arg(step.youSaid));
    m_changedLabel->setText(first || last ? QStringLiteral("HOW IT WORKS") : QStringLiteral("WHAT CHANGED"));
    m_changed->setText(step.changed);
    m_try->setText(step.tryIt);
    const QString verdict = m_tour.verdicts().value(step.id);
    m_verdictRow->setVisible(!first && !last);
    m_looksRight->setFace(tourChoiceFace(QStringLiteral("Looks right"), QStringLiteral("checkmark"),
                                         verdict == QLatin1String(Tour::looksRight)));
    m_needsChange->setFace(tourChoiceFace(QStringLiteral("Needs a change"), QStringLiteral("pencil"),
                                          verdict == QLatin1String(Tour::needsChange)));
    // `m_writing` covers the step where the button was just pressed; the stored verdict brings the
    // field back when the user returns to a step marked earlier in this run.
    m_note->setVisible(!first && !last && (m_writing || verdict == QLatin1String(Tour::needsChange)));
    m_back->setVisible(!first);
    ChromeButton::Face forward = m_forward->face();
    forward.text = first ? QStringLiteral("Start") : last ? QStringLiteral("Finish") : QStringLiteral("Next");
    m_forward->setFace(forward);
    // The note's height has to be fixed and the layout run before the signal, so that a listener
    // calling `measuredHeight` gets the new content's height. The signal goes out even when the
    // height is the same.
    growNote();
    layout()->activate();
    emit heightChanged();
}

void TourCard::growNote()
{
    // Two to five lines of the note's font, then it scrolls.
    const QFontMetrics metrics(m_note->font());
    // The layout of a `QPlainTextEdit` gives its document height in lines, not pixels. With a line
    // spacing of 16, three lines make 3 * 16 + 16 + 2 = 66; one line is raised to two and nine are
    // cut to five.
    const qreal lines = m_note->document()->documentLayout()->documentSize().height();
    const int shown = std::clamp(int(std::ceil(lines)), noteMinLines, noteMaxLines);
    const int height = shown * metrics.lineSpacing() + 2 * tourNotePadding + 2;
    // Stops here when nothing would change, so `heightChanged` is not sent for every layout pass.
    // The minimum is compared too, since a layout could have given the same height without it
    // being fixed.
    if (m_note->height() == height && m_note->minimumHeight() == height) return;
    m_note->setFixedHeight(height);
    emit heightChanged();
}

void TourCard::restyle()
{
    tourInk(m_kicker, Theme::todayInk());
    tourInk(m_counter, Theme::muted());
    tourInk(m_title, Theme::ink());
    tourInk(m_youSaidLabel, Theme::muted());
    tourInk(m_youSaid, Theme::ink2());
    tourInk(m_changedLabel, Theme::muted());
    tourInk(m_changed, Theme::ink());
    tourInk(m_try, Theme::ink2());
    tourInk(m_badge, DynamicColor{Qt::white, Qt::white});
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::Text, Theme::ink().resolve(palette()));
    notePalette.setColor(QPalette::PlaceholderText, Theme::muted().resolve(palette()));
    notePalette.setColor(QPalette::Base, Qt::transparent);
    m_note->setPalette(notePalette);
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 the pixmap holds 28 by 32 pixels but is still shown as 14 by 16 points. The
    // inner block ends the painter before the label takes the pixmap.
    QPixmap hand(QSize(14, 16) * ratio);
    hand.setDevicePixelRatio(ratio);
    hand.fill(Qt::transparent);
    {
        QPainter painter(&hand);
        SymbolImage::draw(painter, QStringLiteral("hand.point.up.left.fill"), QRectF(0, 1, 14, 14), 11,
                          Theme::todayInk().resolve(palette()));
    }
    m_hand->setPixmap(hand);
    update();
}

void TourCard::changeEvent(QEvent *event)
{
    // `m_loading` serves here as a guard against re-entry. While it is set by `stepChanged`, a
    // palette change is not answered with a restyle.
    if (event->type() == QEvent::PaletteChange && !m_loading) {
        // Our own label palettes change too; only the window's own change restyles.
        m_loading = true;
        restyle();
        m_loading = false;
    }
    QWidget::changeEvent(event);
}

void TourCard::placeClose()
{
    // The slot ends 16 points from the card's right edge, at 340 to 364 in a left-to-right layout,
    // so the button spans 330 to 374. Raising it keeps neighbours it overlaps, such as the
    // counter, from taking its presses.
    const QRect slot = m_closeSlot->geometry();
    m_close->setGeometry(
        slot.adjusted(-tourCloseOverhang, -tourCloseOverhang, tourCloseOverhang, tourCloseOverhang));
    m_close->raise();
}

void TourCard::resizeEvent(QResizeEvent *)
{
    placeClose();
}

void TourCard::paintEvent(QPaintEvent *)
{
    // The layout can move the slot without resizing the card, for instance when a text changes,
    // and then no resize event comes to move the button along.
    placeClose();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-point pen is centred on its path, so the half-point inset keeps the whole border
    // inside the widget instead of cutting off its outer half.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.setBrush(Theme::card().resolve(palette()));
    painter.drawRoundedRect(card, tourCardRadius, tourCardRadius);
    // Drawn after the card's own background, which would otherwise cover it, and before the label,
    // since children paint after their parent. Half the height as radius gives round ends.
    if (m_badge->isVisible()) {
        const QRectF pill = QRectF(m_badge->geometry());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::today().resolve(palette()));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    if (m_note->isVisible()) {
        const QRectF field = QRectF(m_note->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::line().resolve(palette()), 1));
        painter.setBrush(Theme::ground().resolve(palette()));
        painter.drawRoundedRect(field, tourNoteRadius, tourNoteRadius);
    }
}

} // namespace tessel::calendar
