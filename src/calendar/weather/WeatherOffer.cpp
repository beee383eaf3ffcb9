/*
 * Builds a card with a symbol, two lines of text and a button, and ties its visibility to the
 * shared weather store. The constructor subscribes to the store and then calls `reread()` once, so
 * the card starts in the right state and follows later changes. The button just calls the host's
 * function; the card goes away when a change in the store makes `due()` false.
 */
#include "calendar/weather/WeatherOffer.h"

#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherButton.h"
#include "calendar/weather/WeatherCard.h"
#include "calendar/weather/WeatherGlyph.h"
#include "calendar/weather/WeatherLabel.h"
#include "calendar/weather/WeatherStore.h"
#include "calendar/weather/WeatherVisibility.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int offerRadius = 14;
constexpr int offerPadding = 12;
constexpr int offerSide = 16;
constexpr int offerBottom = 8;
constexpr int offerSymbolSize = 22;
} // namespace

WeatherOffer::WeatherOffer(std::function<void()> onShow, QWidget *parent)
    : QWidget(parent), m_onShow(std::move(onShow))
{
    setObjectName(QStringLiteral("WeatherOffer"));
    auto *outer = new QVBoxLayout(this);
    // The outer margins belong to this widget and not to the card, so they vanish with it when the
    // offer hides.
    outer->setContentsMargins(offerSide, 0, offerSide, offerBottom);
    auto *card = new WeatherCard(offerRadius, offerPadding, this);
    outer->addWidget(card);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(card->contentsMargins());
    row->setSpacing(12);
    auto *symbol =
        new WeatherGlyph(QStringLiteral("cloud.sun.fill"), offerSymbolSize, WeatherGlyph::Mode::colour, card);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new WeatherLabel(QString::fromLatin1(title), WeatherLabel::Style::subheadline,
                                     QFont::DemiBold, Theme::ink(), card);
    auto *line = new WeatherLabel(blurb(), WeatherLabel::Style::caption, QFont::Normal, Theme::muted(), card);
    line->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(line);
    // The texts take the spare width, so the longer line wraps there while the button keeps its
    // place at the end of the row.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    WeatherButton::Look look;
    look.ink = Theme::onAccent();
    look.capsule = Theme::accent();
    m_show = new WeatherButton(QString::fromLatin1(showTitle), look, card);
    row->addWidget(m_show, 0, Qt::AlignVCenter);
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        // An empty function is allowed and makes the button do nothing.
        if (m_onShow) m_onShow();
    });

    connect(&WeatherStore::shared(), &WeatherStore::changed, this, &WeatherOffer::reread);
    reread();
}

QString WeatherOffer::blurb()
{
    // The constructor reads this once. A later store change updates the visibility, not the
    // sentence already on the card.
    return QStringLiteral("Each day's high and low, from ") + WeatherStore::shared().providerName() +
           QLatin1Char('.');
}

bool WeatherOffer::due()
{
    const WeatherStore &store = WeatherStore::shared();
    // The three conditions must hold together: turning weather on ends the offer, and so does
    // declining it, even with weather still off.
    return WeatherStore::available() && !store.enabled() && !store.declined();
}

void WeatherOffer::reread()
{
    WeatherVisibility::follow(this, due(), m_hidOnItsOwn);
}

} // namespace tessel::calendar
