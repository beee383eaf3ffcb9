/*
 * Builds a column of three feedback rows over a rewards line and turns a click on a row into an
 * open composer sheet. Each click goes through open(), which either hands the intent to the host's
 * presenter or, after an optional snapshot, calls setOwnIntent() to open the section's own sheet.
 * The intent and the sheet pointer change together, and the sheet's dismissal callback clears
 * both. Snapshot answers are matched to the latest request by a counter.
 */
#include "kits/feedback/FeedbackSettingsSection.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackRewardLine.h"
#include "kits/feedback/FeedbackRowButton.h"
#include "kits/feedback/FeedbackSheet.h"
#include "kits/feedback/FeedbackSheetItemPresenter.h"
#include "platform/Appearance.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessel {

FeedbackSettingsSection::FeedbackSettingsSection(QWidget *parent) : FeedbackSettingsSection(nullptr, parent)
{
}

// The flag keeps the fact that a presenter was given, since the guarded pointer turns null when
// that presenter is destroyed. Without it, a section whose presenter had gone would start opening
// sheets of its own.
FeedbackSettingsSection::FeedbackSettingsSection(FeedbackSheetItemPresenter *external, QWidget *parent)
    : QWidget(parent), m_external(external), m_hasExternal(external != nullptr)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_header = new QLabel(QStringLiteral("Feedback"), this);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(FeedbackLook::font(font(), FeedbackLook::TextStyle::subheadline, QFont::DemiBold));
    column->addWidget(m_header);
    column->addSpacing(4);
    m_bug = new FeedbackRowButton(QStringLiteral("ladybug"), QStringLiteral("Report a bug"), this);
    m_idea = new FeedbackRowButton(QStringLiteral("lightbulb"), QStringLiteral("Share an idea"), this);
    m_contact = new FeedbackRowButton(QStringLiteral("envelope"), QStringLiteral("Contact Us"), this);
    connect(m_bug, &QAbstractButton::clicked, this, [this] { open(FeedbackIntent::bug); });
    connect(m_idea, &QAbstractButton::clicked, this, [this] { open(FeedbackIntent::idea); });
    connect(m_contact, &QAbstractButton::clicked, this, [this] { open(FeedbackIntent::praise); });
    for (QWidget *row :
         {static_cast<QWidget *>(m_bug), static_cast<QWidget *>(m_idea), static_cast<QWidget *>(m_contact)})
        column->addWidget(row);
    column->addSpacing(4);
    m_rewardLine = new FeedbackRewardLine(this);
    m_rewardLine->setContentsMargins(6, 0, 6, 0);
    column->addWidget(m_rewardLine);
    connect(&Appearance::shared(), &Appearance::changed, this, &FeedbackSettingsSection::applyInk);
    applyInk();
}

// Praise shares the "Contact Us" row, so it leaves the switch and takes the final return.
FeedbackRowButton *FeedbackSettingsSection::row(FeedbackIntent intent) const
{
    switch (intent.kind()) {
    case FeedbackIntent::bug:
        return m_bug;
    case FeedbackIntent::idea:
        return m_idea;
    case FeedbackIntent::praise:
        break;
    }
    return m_contact;
}

void FeedbackSettingsSection::open(FeedbackIntent intent)
{
    if (m_hasExternal) {
        if (m_external) m_external->setItem(intent);
        return;
    }
    if (!Feedback::configuration().capturesSnapshot()) {
        setOwnIntent(intent);
        return;
    }
    // Each capture takes the next number, and its answer counts only while that number is current.
    // With bug as request 1 and idea as request 2, a late answer to 1 is dropped and only the idea
    // sheet opens.
    const int request = ++m_request;
    const QPointer<FeedbackSettingsSection> guard(this);
    Feedback::captureSnapshot([guard, request, intent](std::optional<QByteArray> picture) {
        if (!guard || guard->m_request != request) return;
        // A capture that yields nothing keeps the picture from an earlier request.
        if (picture) guard->m_snapshot = picture;
        guard->setOwnIntent(intent);
    });
}

void FeedbackSettingsSection::setOwnIntent(const std::optional<FeedbackIntent> &intent)
{
    // Asking again for the intent whose sheet is already open changes nothing.
    if (m_ownIntent == intent) return;
    if (m_sheet) {
        // Both members are emptied before the close, because closing runs the dismissal callback
        // below. It then finds no intent and returns, so it can't wipe the intent about to be set.
        QWidget *sheet = m_sheet;
        m_sheet.clear();
        m_ownIntent.reset();
        FeedbackSheet::close(sheet);
    }
    m_ownIntent = intent;
    if (!intent) return;
    const QPointer<FeedbackSettingsSection> guard(this);
    m_sheet = FeedbackSheet::openComposer(this, *intent, m_snapshot, [guard] {
        if (!guard || !guard->m_ownIntent) return;
        guard->m_sheet.clear();
        guard->m_ownIntent.reset();
    });
}

void FeedbackSettingsSection::showEvent(QShowEvent *event)
{
    Feedback::refreshRewards();
    QWidget::showEvent(event);
}

void FeedbackSettingsSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The inks are computed colours, so they are applied again when the palette changes.
    if (event->type() == QEvent::PaletteChange) applyInk();
}

void FeedbackSettingsSection::applyInk()
{
    FeedbackLook::setInk(m_header, FeedbackLook::resolve(FeedbackLook::secondary));
    m_rewardLine->setInk(FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::primary), 0.75));
}

} // namespace tessel
