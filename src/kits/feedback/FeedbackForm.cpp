/*
 * Builds the composer's form once, from the state the FeedbackView holds at construction, and from
 * then on follows that state through reflect(). Edits and clicks leave by signals straight to the
 * composer, while the form keeps little of its own beyond widget pointers and the last error
 * shown. The make functions fill the pointers that reflect(), applyInk() and placePrompt() use, so
 * the required parts must exist before the first reflect(). The screenshot row is the optional
 * part, and its pointers stay null without a picture. An event filter on the message box and
 * editor keeps the hand-placed prompt and the focus border up to date.
 */
#include "kits/feedback/FeedbackForm.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackBox.h"
#include "kits/feedback/FeedbackIntentCard.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackMessageEditor.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackSwitch.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "platform/ServiceEndpoints.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace tessel {

using FeedbackLook::TextStyle;

namespace {
// Plain text format makes reward, error and hint texts appear literally even if they contain
// markup. Word wrap also gives the label a height that depends on its width, which placePrompt()
// relies on.
QLabel *feedbackFormLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// The picture cropped to fill a square of `side`, its corners rounded; null when it does not decode.
QPixmap feedbackFormThumbnail(const QByteArray &bytes, int side, qreal ratio)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) return {};
    // Works in device pixels and rounds up, so a fractional ratio never leaves the pixmap short:
    // side 40 at ratio 2 gives 80, at 1.33 it gives 54.
    const int pixels = int(std::ceil(side * ratio));
    const QImage filled =
        image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap thumbnail(pixels, pixels);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    // The corner radius is multiplied by the ratio because the painter still draws in device
    // pixels here.
    corners.addRoundedRect(QRectF(0, 0, pixels, pixels), 9 * ratio, 9 * ratio);
    painter.setClipPath(corners);
    // Centres the picture so the overhang is cut equally on both sides. A 1600 by 900 picture
    // filling 80 pixels becomes 142 by 80 and is drawn at x = -31.
    painter.drawImage(QPointF((pixels - filled.width()) / 2.0, (pixels - filled.height()) / 2.0), filled);
    painter.end();
    // Set only after painting: an earlier ratio would make the painter scale the coordinates above
    // a second time.
    thumbnail.setDevicePixelRatio(ratio);
    return thumbnail;
}
} // namespace

// The order matters: the parts are created first, the contact is filled in next, and reflect()
// comes last because it dereferences nearly all of them.
FeedbackForm::FeedbackForm(FeedbackView *composer) : QWidget(composer), m_composer(composer)
{
    const FeedbackView::State &state = composer->state();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so labels wrap instead of running off the side,
    // where no scroll bar would reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 4, 20, 12);
    stack->setSpacing(14);
    // The column never gets less than its parts need: past that the area scrolls.
    stack->setSizeConstraint(QLayout::SetMinimumSize);

    auto *picker = new QHBoxLayout;
    picker->setSpacing(10);
    const QList<FeedbackIntent> intents = FeedbackIntent::allCases();
    // Stops at whichever is shorter, the list or the array of three slots. reflect() dereferences
    // each slot without a check, so there must be no fewer intents than slots.
    for (qsizetype index = 0; index < intents.size() && index < qsizetype(m_cards.size()); ++index) {
        auto *card = new FeedbackIntentCard(intents[index], content);
        // The intent is captured by value because the list is local to the constructor. A click
        // only tells the composer; the card's selected look changes when reflect() runs.
        connect(card, &QAbstractButton::clicked, this,
                [this, intent = intents[index]] { m_composer->setIntent(intent); });
        m_cards[size_t(index)] = card;
        picker->addWidget(card, 1);
    }
    stack->addLayout(picker);
    // The stretch gives spare height to the message box, while the other rows keep their own
    // heights.
    stack->addWidget(makeMessageBox(), 1);
    // Decided once, here: reflect() neither adds nor removes this row, so a screenshot set in the
    // state later would not appear in this form.
    if (state.screenshot) stack->addWidget(makeScreenshotRow(*state.screenshot));
    stack->addWidget(makeContactField());
    stack->addWidget(makeRewardLine());
    stack->addWidget(makeErrorRow());
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    column->addWidget(makeFooter());

    // QLineEdit::setText does not emit textEdited, so this first fill is not reported to the
    // composer as an edit.
    m_contact->setText(state.contact);
    reflect(state);
}

QWidget *FeedbackForm::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 20, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = feedbackFormLabel(QStringLiteral("Make ") + Feedback::configuration().productName +
                                    QStringLiteral(" better"),
                                FeedbackLook::font(font(), TextStyle::title3, QFont::DemiBold), header);
    m_subtitle = feedbackFormLabel(QStringLiteral("Goes straight to the people who build it."),
                                   FeedbackLook::font(font(), TextStyle::subheadline), header);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    // The symbol's size is taken from the title2 font height, so it grows with the form's font.
    m_close = new FeedbackSymbol(
        QStringLiteral("xmark.circle.fill"),
        QFontMetricsF(FeedbackLook::font(font(), TextStyle::title2)).height(),
        [] { return FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::secondary), 0.8); }, header);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, m_composer, &FeedbackView::closeComposer);
    row->addWidget(m_close, 0, Qt::AlignTop);
    return header;
}

// Builds the rounded box, the editor inside its layout and the prompt on top. The prompt is
// deliberately in no layout, since placePrompt() positions it over the editor.
QWidget *FeedbackForm::makeMessageBox()
{
    m_messageBox = new FeedbackBox(14, this);
    m_messageBox->setFill([] { return FeedbackLook::resolve(FeedbackLook::controlBackground); });
    // The editor is created further down, hence the null check. The border depends on the editor's
    // focus, not the box's own, so eventFilter() has to ask for a repaint when that focus changes.
    m_messageBox->setStroke([this] {
        if (m_editor && m_editor->hasFocus())
            return FeedbackBox::Stroke{FeedbackLook::withAlpha(FeedbackLook::accent(), 0.55), 1.5};
        return FeedbackBox::Stroke{
            FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::primary), 0.06), 1};
    });
    auto *inside = new QVBoxLayout(m_messageBox);
    inside->setContentsMargins(12, 8, 12, 8);
    m_editor = new FeedbackMessageEditor(m_messageBox);
    m_editor->setFont(FeedbackLook::font(font(), TextStyle::body));
    // A transparent editor lets the fill of the box behind it show.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_editor->setAccessibleName(QStringLiteral("Message"));
    m_editor->installEventFilter(this);
    inside->addWidget(m_editor);
    // textChanged also fires when reflect() calls setPlainText, so the composer's setMessage can
    // run from inside reflect().
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_composer->setMessage(m_editor->toPlainText()); });
    // Passes a press on the box on to the editor, so the margin around the text also leads to
    // typing.
    connect(m_messageBox, &FeedbackBox::pressed, m_editor,
            [this] { m_editor->setFocus(Qt::MouseFocusReason); });

    // The prompt lies over the editor's top-left corner while it is empty and lets clicks through.
    m_prompt = feedbackFormLabel(QString(), FeedbackLook::font(font(), TextStyle::body), m_messageBox);
    m_prompt->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_prompt->setContentsMargins(0, 0, 0, 0);
    // With no indent and no margins the prompt's text starts at the label's own left edge, which
    // placePrompt() counts on when it lines the two up.
    m_prompt->setIndent(0);
    m_messageBox->installEventFilter(this);
    return m_messageBox;
}

// Bytes that do not decode still get a row with its texts and switch; only the picture is left
// out, and thumbnail() then returns null.
QWidget *FeedbackForm::makeScreenshotRow(const QByteArray &bytes)
{
    auto *box = new FeedbackBox(14, this);
    box->setFill([] { return FeedbackLook::resolve(FeedbackLook::controlBackground); });
    m_screenshotRow = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    // The ratio is read once, when the row is built. At ratio 2 the pixmap holds 80 by 80 pixels
    // and still fills the 40 by 40 label.
    const QPixmap picture = feedbackFormThumbnail(bytes, 40, devicePixelRatioF());
    if (!picture.isNull()) {
        m_thumbnail = new QLabel(box);
        m_thumbnail->setFixedSize(40, 40);
        m_thumbnail->setPixmap(picture);
        row->addWidget(m_thumbnail);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_screenshotTitle =
        feedbackFormLabel(QStringLiteral("Attach a snapshot of this screen"),
                          FeedbackLook::font(font(), TextStyle::subheadline, QFont::Medium), box);
    m_screenshotDetail = feedbackFormLabel(QStringLiteral("Helps us see exactly what you saw."),
                                           FeedbackLook::font(font(), TextStyle::caption), box);
    texts->addWidget(m_screenshotTitle);
    texts->addWidget(m_screenshotDetail);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_switch = new FeedbackSwitch(QStringLiteral("Attach snapshot"), box);
    // toggled also fires when reflect() changes the switch, not only when the person does.
    connect(m_switch, &QAbstractButton::toggled, m_composer, &FeedbackView::setAttachScreenshot);
    row->addWidget(m_switch);
    return box;
}

QWidget *FeedbackForm::makeContactField()
{
    auto *box = new FeedbackBox(14, this);
    box->setFill([] { return FeedbackLook::resolve(FeedbackLook::controlBackground); });
    box->setStroke([] {
        return FeedbackBox::Stroke{
            FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::primary), 0.06), 1};
    });
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 13, 14, 13);
    row->setSpacing(10);
    const QFont callout = FeedbackLook::font(font(), TextStyle::callout);
    auto *envelope = new FeedbackSymbol(
        QStringLiteral("envelope"), QFontMetricsF(callout).height(),
        [] { return FeedbackLook::resolve(FeedbackLook::secondary); }, box);
    envelope->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(envelope);
    m_contact = new QLineEdit(box);
    m_contact->setFrame(false);
    m_contact->setFont(FeedbackLook::font(font(), TextStyle::body));
    m_contact->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_contact->setAccessibleName(QStringLiteral("Email"));
    // These are only hints to an input method. No validator is set, so text that is no email
    // address still reaches setContact.
    m_contact->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhEmailCharactersOnly);
    // textEdited fires for the person's edits but not for setText, so reflect() can write the
    // field without calling setContact.
    connect(m_contact, &QLineEdit::textEdited, m_composer, &FeedbackView::setContact);
    row->addWidget(m_contact, 1);
    connect(box, &FeedbackBox::pressed, m_contact, [this] { m_contact->setFocus(Qt::MouseFocusReason); });
    return box;
}

QWidget *FeedbackForm::makeRewardLine()
{
    m_rewardLine = new QWidget(this);
    m_rewardLine->setAccessibleName(QStringLiteral("Rewards"));
    auto *row = new QHBoxLayout(m_rewardLine);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    const QFont subheadline = FeedbackLook::font(font(), TextStyle::subheadline);
    auto *coin = new FeedbackSymbol(
        QStringLiteral("dollarsign.circle.fill"), QFontMetricsF(subheadline).height(),
        [] { return FeedbackLook::accent(); }, m_rewardLine);
    coin->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stretch below the coin holds it beside the first line of text when the texts wrap over
    // several lines.
    auto *coinColumn = new QVBoxLayout;
    coinColumn->setContentsMargins(0, 1, 0, 0);
    coinColumn->addWidget(coin);
    coinColumn->addStretch(1);
    row->addLayout(coinColumn);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    const QFont footnote = FeedbackLook::font(font(), TextStyle::footnote);
    m_rewardText = feedbackFormLabel(QString(), footnote, m_rewardLine);
    // Made without feedbackFormLabel() because it needs rich text for its link. Its text is set in
    // applyInk(), since the link's colour is written into the markup.
    m_storeCredit = new QLabel(m_rewardLine);
    m_storeCredit->setFont(footnote);
    m_storeCredit->setWordWrap(true);
    m_storeCredit->setTextFormat(Qt::RichText);
    m_storeCredit->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link's own target is ignored and the address is built afresh, so a click opens what
    // storeCreditAddress() returns at that moment.
    connect(m_storeCredit, &QLabel::linkActivated, this,
            [](const QString &) { QDesktopServices::openUrl(QUrl(storeCreditAddress())); });
    texts->addWidget(m_rewardText);
    texts->addWidget(m_storeCredit);
    row->addLayout(texts, 1);
    return m_rewardLine;
}

QWidget *FeedbackForm::makeErrorRow()
{
    auto *box = new FeedbackBox(12, this);
    box->setFill([] { return FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::orange), 0.12); });
    m_errorRow = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    const QFont footnote = FeedbackLook::font(font(), TextStyle::footnote);
    auto *mark = new FeedbackSymbol(
        QStringLiteral("wifi.exclamationmark"), QFontMetricsF(footnote).height() + 2,
        [] { return FeedbackLook::resolve(FeedbackLook::orange); }, box);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    m_errorText = feedbackFormLabel(QString(), footnote, box);
    // Lets the person select the error text and copy it.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_errorText, 1);
    box->hide();
    return box;
}

// The footer sits outside the scroll area, so Send stays in view however far the column is
// scrolled.
QWidget *FeedbackForm::makeFooter()
{
    auto *footer = new FeedbackBox(0, this);
    footer->setFill([] {
        // A thin material: the window's ground, a touch lighter (or darker) than the column.
        const QColor ground = FeedbackLook::resolve(FeedbackLook::windowBackground);
        // lighter() takes a percentage of the colour's HSV value: 112 turns a value of 50 into 56,
        // and 103 turns 200 into 206.
        return FeedbackLook::dark() ? ground.lighter(112) : ground.lighter(103);
    });
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *divider = new FeedbackBox(0, footer);
    divider->setFixedHeight(1);
    // The product comes to an opacity of 0.12.
    divider->setFill(
        [] { return FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::primary), 0.12 * 0.5 * 2); });
    column->addWidget(divider);
    auto *inside = new QVBoxLayout;
    inside->setContentsMargins(20, 12, 20, 12);
    inside->setSpacing(6);
    m_send = new FeedbackProminentButton(QStringLiteral("Send"), footer);
    connect(m_send, &QAbstractButton::clicked, m_composer, &FeedbackView::submit);
    inside->addWidget(m_send);
    m_hint = feedbackFormLabel(QString(), FeedbackLook::font(font(), TextStyle::footnote), footer);
    m_hint->setAlignment(Qt::AlignHCenter);
    inside->addWidget(m_hint);
    column->addLayout(inside);
    return footer;
}

// Searches the slots in order, skipping empty ones, and returns null when no card has the intent.
FeedbackIntentCard *FeedbackForm::card(FeedbackIntent intent) const
{
    for (FeedbackIntentCard *each : m_cards)
        if (each && each->intent() == intent) return each;
    return nullptr;
}

QString FeedbackForm::storeCreditAddress()
{
    return ServiceEndpoints::web() + QStringLiteral("/store-credit");
}

// Writes the whole state into the widgets and may be called repeatedly. The switch, contact and
// message are compared first and written only when they differ, so a call that follows the
// person's own typing does not disturb it.
void FeedbackForm::reflect(const FeedbackView::State &state)
{
    for (FeedbackIntentCard *each : m_cards)
        each->setSelected(each->intent() == state.intent);
    m_prompt->setText(state.intent.prompt());
    // Only a truly empty message shows the prompt. A message of two spaces hides it, yet Send
    // stays disabled because hasMessage looks at the trimmed text.
    m_prompt->setVisible(state.message.isEmpty());
    // Comes after the new prompt text is set, because the label's height is computed from that
    // text.
    placePrompt();
    if (m_switch && m_switch->isChecked() != state.attachScreenshot)
        m_switch->setChecked(state.attachScreenshot);
    if (m_contact->text() != state.contact) m_contact->setText(state.contact);
    // Rewriting equal text would send the cursor back to the start and clear the undo history, so
    // the comparison must stay.
    if (m_editor->toPlainText() != state.message) m_editor->setPlainText(state.message);
    m_contact->setPlaceholderText(FeedbackView::contactPlaceholder(state.intent));
    // Praise earns no reward line; ideas and bug reports show it.
    m_rewardLine->setVisible(state.intent != FeedbackIntent::praise);
    m_rewardText->setText(Feedback::rewards().copy.sheet_line);
    m_errorRow->setVisible(state.errorText.has_value());
    m_errorText->setText(state.errorText.value_or(QString()));
    m_errorRow->setAccessibleName(state.errorText.value_or(QString()));
    // A new error is brought into view: on a short window it lies below the fold.
    if (state.errorText && state.errorText != m_shownError) {
        // The row may have become visible just above and have no place in the layout yet.
        // Activating the layout first gives ensureWidgetVisible() its current position.
        m_scroll->widget()->layout()->activate();
        m_scroll->ensureWidgetVisible(m_errorRow, 0, 12);
    }
    m_shownError = state.errorText;
    const bool hasMessage = !state.message.trimmed().isEmpty();
    m_send->setText(state.sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send"));
    m_send->setBusy(state.sending);
    // Send needs a message that is not blank and no sending in progress. While sending, the hint
    // below stays hidden too, so it shows only when the missing message is the reason.
    m_send->setEnabled(!state.sending && hasMessage);
    const QString hint = FeedbackView::unavailableHint(state.intent);
    m_hint->setText(hint);
    m_hint->setAccessibleName(QStringLiteral("Send is unavailable. ") + hint);
    m_hint->setVisible(!hasMessage && !state.sending);
    applyInk();
}

// Sets text colours from the current look. reflect() is its only caller, so a changed accent or
// scheme reaches these labels and fields at the next reflect().
void FeedbackForm::applyInk()
{
    using namespace FeedbackLook;
    const QColor secondaryInk = resolve(secondary);
    // The null checks here and below are for the screenshot labels, which do not exist without a
    // screenshot.
    for (QLabel *quiet : {m_subtitle, m_prompt, m_screenshotDetail, m_rewardText, m_storeCredit, m_hint})
        if (quiet) setInk(quiet, secondaryInk);
    for (QLabel *plain : {m_title, m_screenshotTitle, m_errorText})
        if (plain) setInk(plain, resolve(primary));
    // Rebuilt each time so the link takes the current accent. Both values go into a single arg()
    // call, so a percent sequence within the address is not taken for a placeholder.
    m_storeCredit->setText(
        QStringLiteral("It is store credit, good toward anything Kestrano sells. "
                       "<a href=\"%1\" style=\"color:%2; text-decoration:none\">How it works</a>")
            .arg(storeCreditAddress().toHtmlEscaped(), accent().name()));
    // Starts from the editor's own palette so that roles not set here keep their colours.
    QPalette editorColours = m_editor->palette();
    editorColours.setColor(QPalette::Text, resolve(primary));
    editorColours.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(editorColours);
    QPalette contactColours = m_contact->palette();
    contactColours.setColor(QPalette::Text, resolve(primary));
    contactColours.setColor(QPalette::Base, Qt::transparent);
    contactColours.setColor(QPalette::PlaceholderText, secondaryInk);
    m_contact->setPalette(contactColours);
    update();
}

// Needs the editor to exist once the prompt does. The early return covers resize events that
// arrive while makeMessageBox() is still building, as the editor's filter is installed before the
// prompt is created.
void FeedbackForm::placePrompt()
{
    if (!m_prompt || !m_messageBox) return;
    // Exactly where the first typed line starts, so the prompt and the text take the same place.
    const QRect line = m_editor->cursorRect(QTextCursor(m_editor->document()));
    // cursorRect() is relative to the viewport, but the prompt is a child of the box, so the point
    // is translated.
    const QPoint origin = m_editor->viewport()->mapTo(m_messageBox, line.topLeft());
    // In a box 400 wide with the text starting at 16, the prompt gets 400 - 16 - 4 = 380. A box
    // too narrow for that gives a negative number, which is raised to 0 below.
    const int right = m_messageBox->width() - origin.x() - 4;
    m_prompt->setFixedWidth(std::max(0, right));
    // The width must be fixed first, because the height of wrapped text follows from it.
    m_prompt->setFixedHeight(m_prompt->heightForWidth(m_prompt->width()));
    m_prompt->move(origin.x() + 1, origin.y());
    // Keeps the prompt above the editor, its sibling in the box.
    m_prompt->raise();
}

// Only observes: the base class's result is returned, so the box and the editor still receive
// their events.
bool FeedbackForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_messageBox || watched == m_editor) && event->type() == QEvent::Resize) placePrompt();
    // update() merely schedules painting, so the border function reads hasFocus() after the focus
    // change has been handled.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_messageBox->update();
    return QWidget::eventFilter(watched, event);
}

} // namespace tessel
