/*
 * Builds the page that thanks the person once a report is sent, and keeps it in step with the
 * composer's state. The constructor makes the widgets once, leaving the changing texts empty and
 * the note hidden; `reflect` then fills them from a `State` and can run again for each new one.
 * Close, Done and the code button act through the composer, so the page itself remembers little
 * more than whether its seal has started to animate.
 */
#include "kits/feedback/FeedbackSentView.h"

#include "kits/feedback/FeedbackCodeButton.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessel {

using FeedbackLook::TextStyle;

namespace {
// The format is fixed because QLabel otherwise guesses it, and a text that looks like markup would
// be rendered instead of shown as written.
QLabel *feedbackSentLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}
} // namespace

// `composer` must not be null: the connections and `reflect` use it unchecked. As Qt parent it
// also owns this page.
FeedbackSentView::FeedbackSentView(FeedbackView *composer) : QWidget(composer), m_composer(composer)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 18, 20, 0);
    top->addStretch(1);
    m_close = new FeedbackSymbol(
        QStringLiteral("xmark.circle.fill"),
        QFontMetricsF(FeedbackLook::font(font(), TextStyle::title2)).height(),
        [] { return FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::secondary), 0.8); }, this);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, composer, &FeedbackView::closeComposer);
    top->addWidget(m_close);
    column->addLayout(top);
    column->addStretch(1);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(18);
    m_seal = new FeedbackSymbol(
        QStringLiteral("checkmark.seal.fill"), 52, [] { return FeedbackLook::accent(); }, this);
    m_seal->setCircle(96, [] { return FeedbackLook::withAlpha(FeedbackLook::accent(), 0.12); });
    // The seal has the same clickable type as the close button but is mere decoration, so the
    // mouse passes through it.
    m_seal->setAttribute(Qt::WA_TransparentForMouseEvents);
    // These are the animation's values at progress 0 (0.4 + 0.6 * 0, and 0), so the seal doesn't
    // jump when the spring starts.
    m_seal->setScale(0.4, 0);
    m_sealSpring = new Spring(this);
    middle->addWidget(m_seal, 0, Qt::AlignHCenter);

    auto *words = new QVBoxLayout;
    words->setSpacing(6);
    m_thanks = feedbackSentLabel(FeedbackLook::font(font(), TextStyle::title2, QFont::Bold), this);
    m_thanks->setText(QStringLiteral("Thank you!"));
    m_received = feedbackSentLabel(FeedbackLook::font(font(), TextStyle::subheadline), this);
    words->addWidget(m_thanks);
    words->addWidget(m_received);
    middle->addLayout(words);

    m_code = new FeedbackCodeButton(this);
    // The code is read at the click, since `reflect` sets it only after this connection is made.
    connect(m_code, &QAbstractButton::clicked, this, [this] { m_composer->copyCode(m_code->text()); });
    middle->addWidget(m_code, 0, Qt::AlignHCenter);

    const QFont footnote = FeedbackLook::font(font(), TextStyle::footnote);
    m_next = feedbackSentLabel(footnote, this);
    m_next->setContentsMargins(28, 0, 28, 0);
    middle->addWidget(m_next);

    m_noteRow = new QWidget(this);
    auto *note = new QHBoxLayout(m_noteRow);
    note->setContentsMargins(28, 0, 28, 0);
    note->setSpacing(6);
    note->addStretch(1);
    auto *badge = new FeedbackSymbol(
        QStringLiteral("photo.badge.exclamationmark"), QFontMetricsF(footnote).height() + 2,
        [] { return FeedbackLook::resolve(FeedbackLook::secondary); }, m_noteRow);
    note->addWidget(badge, 0, Qt::AlignTop);
    m_noteText = feedbackSentLabel(footnote, m_noteRow);
    m_noteText->setAlignment(Qt::AlignLeft);
    // Capped at its size hint, the label leaves the spare width to the two stretches, which keep
    // badge and text together in the centre.
    m_noteText->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    note->addWidget(m_noteText);
    note->addStretch(1);
    m_noteRow->hide();
    middle->addWidget(m_noteRow);
    column->addLayout(middle);
    column->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 0, 20, 16);
    m_done = new FeedbackProminentButton(QStringLiteral("Done"), this);
    connect(m_done, &QAbstractButton::clicked, composer, &FeedbackView::closeComposer);
    bottom->addWidget(m_done);
    column->addLayout(bottom);
}

void FeedbackSentView::reflect(const FeedbackView::State &state)
{
    using namespace FeedbackLook;
    m_received->setText(QStringLiteral("Your ") + state.intent.noun() + QStringLiteral(" is in."));
    m_code->setCode(state.code.value_or(QString()));
    m_code->setCopied(state.copiedCode);
    m_next->setText(m_composer->whatHappensNext());
    m_noteRow->setVisible(state.screenshotNote.has_value());
    // Without a note the text and accessible name are emptied too, so nothing of an earlier note
    // stays behind in the hidden row.
    m_noteText->setText(state.screenshotNote.value_or(QString()));
    // Between the row's stretches a wrapping label would be squeezed to a sliver: it asks for its
    // whole line, up to the row's width.
    const int noteRoom = FeedbackView::idealWidth - 2 * 28 - m_noteRow->layout()->spacing() - 24;
    // A note 120 pixels wide asks for 122; one wider than `noteRoom` asks for just that and wraps.
    m_noteText->setMinimumWidth(
        std::min(QFontMetrics(m_noteText->font()).horizontalAdvance(m_noteText->text()) + 2, noteRoom));
    m_noteRow->setAccessibleName(state.screenshotNote.value_or(QString()));
    // The flag lets the seal animate once; later calls with `sealShown` still true would otherwise
    // restart it.
    if (state.sealShown && !m_sealStarted) {
        m_sealStarted = true;
        if (MotionPreference::reduceMotion()) {
            m_seal->setScale(1, 1);
        } else {
            // The scale may overshoot but the second value may not: a progress of 1.1 gives 1.06
            // and 1.
            m_sealSpring->start(0, 1, Spring::Motion::response(0.45, 0.6), [this](double progress) {
                m_seal->setScale(0.4 + 0.6 * progress, std::clamp(progress, 0.0, 1.0));
            });
        }
    }
    setInk(m_thanks, resolve(primary));
    for (QLabel *quiet : {m_received, m_next, m_noteText})
        setInk(quiet, resolve(secondary));
    // Laid out now, not on a later turn: the texts above change the rows' heights and widths.
    layout()->activate();
    // The row is a widget with its own layout, so it is activated separately, after the outer
    // layout has given the row its new size.
    m_noteRow->layout()->activate();
    update();
}

} // namespace tessel
