/*
 * Lays out the nudge's texts and two buttons in one row and paints the rounded panel behind them.
 * Clicks are only passed on as signals, and the texts are set once, in the constructor. The owner
 * calls `setOffstage` to fade the card and moves the widget itself.
 */
#include "kits/feedback/IdeaNudgeCard.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackSymbol.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel {

IdeaNudgeCard::IdeaNudgeCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IdeaNudgeCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_headline = new QLabel(QString::fromUtf8(headline), this);
    m_headline->setFont(FeedbackLook::font(FeedbackLook::TextStyle::subheadline, QFont::DemiBold));
    // Read once here, so a card that already exists keeps this line if the rewards copy changes
    // later.
    m_line = new QLabel(Feedback::rewards().copy.settings_line, this);
    // The line comes from the feedback service: shown as it is written, never as markup.
    m_line->setTextFormat(Qt::PlainText);
    m_line->setFont(FeedbackLook::font(FeedbackLook::TextStyle::caption));
    m_line->setWordWrap(true);
    texts->addWidget(m_headline);
    texts->addWidget(m_line);
    row->addLayout(texts, 1);

    m_share = new FeedbackProminentButton(QStringLiteral("Share an idea"), this);
    m_share->setObjectName(QStringLiteral("IdeaNudgeShare"));
    // A small control: its label (drawn in the button's own semibold) with room either side.
    const QFontMetrics label(FeedbackLook::font(FeedbackLook::TextStyle::body, QFont::Bold));
    // The extra 28 leaves 14 on each side of a centred label. The width is fixed, so it has to be
    // worked out again if the text changes.
    m_share->setFixedWidth(label.horizontalAdvance(m_share->text()) + 28);
    m_share->setFixedHeight(28);
    connect(m_share, &QPushButton::clicked, this, &IdeaNudgeCard::shareRequested);
    row->addWidget(m_share, 0, Qt::AlignVCenter);

    // The colour goes in as a function, not a value, so each call resolves it for the current
    // look.
    m_notNow = new FeedbackSymbol(
        QStringLiteral("xmark"), 10, [] { return FeedbackLook::resolve(FeedbackLook::secondary); }, this);
    m_notNow->setObjectName(QStringLiteral("IdeaNudgeNotNow"));
    m_notNow->setAccessibleName(QStringLiteral("Not now"));
    m_notNow->setFixedSize(20, 20);
    connect(m_notNow, &QAbstractButton::clicked, this, &IdeaNudgeCard::notNowRequested);
    row->addWidget(m_notNow, 0, Qt::AlignVCenter);
}

QString IdeaNudgeCard::lineText() const
{
    return m_line->text();
}

// Changes only the opacity: a fraction of 0.25 gives 0.75. The clamp keeps a motion that runs past
// either end from asking for an opacity outside 0 to 1.
void IdeaNudgeCard::setOffstage(double fraction)
{
    m_offstage = std::clamp(fraction, 0.0, 1.0);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (m_offstage <= 0) {
        // Removing the effect also deletes it, so `effect` must not be used after this. Fully in
        // place, the card paints without an effect in between.
        setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            // Made on the first step of a fade and reused for the rest, because installing another
            // effect would delete the current one.
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(1.0 - m_offstage);
    }
}

void IdeaNudgeCard::paintEvent(QPaintEvent *)
{
    // The labels follow the light or dark look of the moment.
    FeedbackLook::setInk(m_headline, FeedbackLook::resolve(FeedbackLook::primary));
    FeedbackLook::setInk(m_line, FeedbackLook::resolve(FeedbackLook::secondary));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel outline stays inside the widget: at 300 wide
    // the path runs from 0.5 to 299.5 and its stroke covers 0 to 300.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    // A regular material: the window's colour, slightly see-through.
    painter.fillPath(path,
                     FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::controlBackground), 0.94));
    painter.setPen(QPen(FeedbackLook::withAlpha(FeedbackLook::resolve(FeedbackLook::primary), 0.12), 1));
    painter.drawPath(path);
}

} // namespace tessel
