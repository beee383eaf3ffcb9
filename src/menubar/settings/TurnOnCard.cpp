/*
 * Builds the card that invites the person to turn meeting alerts on: a wrapped text under a
 * heading, then two buttons in a row. One button sets the alerts switch in AppState, the other has
 * AlertController show a test alert, and each records its press.
 */
#include "menubar/settings/TurnOnCard.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppState.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tessel::menubar {

TurnOnCard::TurnOnCard(AppState &state, QWidget *parent)
    : KitPanel(&Theme::accentSoft, {}, Theme::radius, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto *heading =
        new KitLabel(QCoreApplication::translate("TurnOnCard", title), 26, QFont::Medium, &Theme::ink, this);
    heading->setFont(Theme::display(26));
    column->addWidget(heading);
    auto *body =
        new KitLabel(QCoreApplication::translate("TurnOnCard", text), 13, QFont::Normal, &Theme::ink2, this);
    body->setWrapping(true);
    column->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The button's callback holds a guarded pointer, so a press after the state is gone changes
    // nothing and is still recorded. It does not capture the card, because switching alerts on can
    // lead TurnOnPlace to take the card away during the click.
    QPointer<AppState> model(&state);
    m_turnOn = new GoldButton(
        QStringLiteral("Turn on meeting alerts"), true,
        [model] {
            if (model) model->setMacOn(true);
            Stats::record(QStringLiteral("onboarding.turn-on"));
        },
        this);
    m_test = new GoldButton(
        QStringLiteral("Show a test alert"), false,
        [] {
            AlertController::shared().showTest();
            Stats::funnel(QStringLiteral("onboarding"), QStringLiteral("tested"));
        },
        this);
    buttons->addWidget(m_turnOn);
    buttons->addWidget(m_test);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void TurnOnCard::showEvent(QShowEvent *event)
{
    // Qt also sends a show event when a minimized window is restored, so this can run several
    // times for one card.
    KitPanel::showEvent(event);
    Stats::funnel(QStringLiteral("onboarding"), QStringLiteral("shown"));
}

} // namespace tessel::menubar
