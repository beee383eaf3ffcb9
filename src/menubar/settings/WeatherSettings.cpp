/*
 * Builds the Weather page from the current preferences and builds it anew whenever they change,
 * rather than updating single controls. Its switch and buttons act through the preference facade
 * and then call bump(), which counts the action and schedules a rebuild. The unit choice writes
 * its key directly and relies on the Defaults signal for the redraw, as do changes made elsewhere.
 * Rows for unit, refresh and location exist only while weather is on; the source line is there
 * either way.
 */
#include "menubar/settings/WeatherSettings.h"

#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/weather/WeatherStore.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/FocusRing.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/kit/Theme.h"
#include "platform/Defaults.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace Prefs = calendar::TesselCalendarPrefs;

namespace {
constexpr qreal weatherSourcePoints = 11.5;

// "Data sources": a link that takes the keyboard and opens its address in the default browser.
class WeatherSourceLink : public QAbstractButton
{
public:
    WeatherSourceLink(const QString &title, const QUrl &url, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setFont(KitLabel::font(weatherSourcePoints));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
    }
    QSize sizeHint() const override
    {
        // The text's own size plus 6 across and 4 down: a 60 by 14 text gives 66 by 18. The fixed
        // size policy keeps the link at that size, and the focus ring is painted on its full
        // rectangle.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 6, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Theme::accentInk());
        painter.drawText(rect(), Qt::AlignCenter, text());
        FocusRing::paint(painter, *this, QRectF(rect()), 4);
    }
};
} // namespace

WeatherSettings::WeatherSettings(QWidget *parent) : QWidget(parent), m_page(this, [this] { rebuild(); })
{
    setObjectName(QStringLiteral("WeatherSettings"));
    // The first build is made directly at the end of the constructor; later ones go through the
    // page's schedule(), as several signals may follow from a single action.
    connect(&Prefs::weatherStore(), &calendar::WeatherStore::changed, this, [this] { m_page.schedule(); });
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        // Other settings share this signal, so only the unit and the on switch lead to a rebuild.
        if (key == Prefs::weatherUnit() || key == QLatin1String(calendar::WeatherStore::onKey))
            m_page.schedule();
    });
    rebuild();
}

QString WeatherSettings::locationLine(const std::optional<QString> &city)
{
    // Only a missing city is replaced: "Oslo" gives "The forecast is for Oslo, from your internet
    // connection", while a city that is present but empty would be inserted as it is.
    return QStringLiteral("The forecast is for ") + city.value_or(QStringLiteral("your area")) +
           QStringLiteral(", from your internet connection. Allow this computer's location for the forecast "
                          "where you are.");
}

void WeatherSettings::bump()
{
    // Counts the page's own actions only; redraws caused by the store or by Defaults go straight
    // to schedule() and leave the count alone.
    ++m_tick;
    m_page.schedule();
}

void WeatherSettings::rebuild()
{
    // Content is added between start() and finish(). All state is read afresh here, so a handler
    // must store its change before it asks for a rebuild.
    QVBoxLayout *column = m_page.start();
    QWidget *content = m_page.widget();
    const bool on = Prefs::weatherOn();
    const bool approximate = Prefs::weatherApproximate();
    // The button callbacks below hold this guard because the page can be destroyed before a
    // refresh reports back.
    QPointer<WeatherSettings> self(this);

    auto *card =
        new Card(QStringLiteral("Weather"),
                 QStringLiteral("See each day's high, low and sky beside its date in the Day, Week and "
                                "Month views. Click a day's weather for the hour-by-hour forecast."),
                 content);
    // The switch gets its state before its signal is connected, so building the page neither
    // records a toggle nor writes the preference.
    auto *toggle = new GoldSwitch(on);
    toggle->setObjectName(QStringLiteral("weatherSwitch"));
    connect(toggle, &QAbstractButton::toggled, this, [this](bool value) {
        Stats::record(value ? QStringLiteral("weather.on") : QStringLiteral("weather.off"));
        Prefs::setWeather(value);
        bump();
    });
    // The flag after the subtitle is true just for the card's last row. With weather off this is
    // the only row; with it on, the last is Forecast, or Location when the place is approximate.
    card->addContent(new Row(QStringLiteral("Show weather on your days"), Prefs::weatherLine(), !on, toggle));
    if (on) {
        // With nothing stored, the fallback equals the value of the Automatic segment, so that one
        // is selected and the row explains it.
        const QString unit = Defaults::standard().stringOr(Prefs::weatherUnit(), QString());
        const QString unitKey = Prefs::weatherUnit();
        auto *units = new Segments({{QString(), QStringLiteral("Automatic")},
                                    {QStringLiteral("f"), QStringLiteral("Fahrenheit")},
                                    {QStringLiteral("c"), QStringLiteral("Celsius")}},
                                   unit, [unitKey](const QVariant &value) {
                                       // No bump() here: writing the key raises Defaults::changed,
                                       // and the constructor's connection schedules the redraw. A
                                       // unit change is therefore not counted in m_tick.
                                       Defaults::standard().setValue(unitKey, value.toString());
                                   });
        card->addContent(new Row(QStringLiteral("Temperature"),
                                 unit.isEmpty() ? std::optional<QString>(QStringLiteral(
                                                      "Automatic follows this computer's region."))
                                                : std::nullopt,
                                 false, units));
        card->addContent(new Row(QStringLiteral("Forecast"),
                                 QStringLiteral("Refreshes every 30 minutes while Tessel Calendar runs."),
                                 !approximate, new GoldButton(QStringLiteral("Refresh now"), false, [self] {
                                     // The rebuild waits for the refresh to return, so the rows
                                     // are read after its outcome is known. The guard is copied
                                     // into the inner callback and tested there, at the moment it
                                     // is used.
                                     Prefs::refreshWeather(true, [self] {
                                         if (self) self->bump();
                                     });
                                 })));
        if (approximate)
            card->addContent(new Row(QStringLiteral("Location"), locationLine(Prefs::weatherCity()), true,
                                     new GoldButton(QStringLiteral("Use exact location"), false, [self] {
                                         // Unlike the refresh, this bumps at once without waiting
                                         // for a result; a later change in the store redraws the
                                         // page through its own signal.
                                         Prefs::useExactLocation();
                                         if (self) self->bump();
                                     })));
    }
    column->addWidget(card);

    auto *source = new QWidget(content);
    auto *line = new QHBoxLayout(source);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(6);
    line->addWidget(new KitLabel(QStringLiteral("Weather data from"), weatherSourcePoints, QFont::Normal,
                                 &Theme::muted, source));
    // The name is asked from the store on each rebuild, so a change the store announces also
    // brings this label up to date.
    auto *provider = new KitLabel(Prefs::weatherStore().providerName(), weatherSourcePoints, QFont::DemiBold,
                                  &Theme::ink2, source);
    provider->setObjectName(QStringLiteral("weatherProvider"));
    line->addWidget(provider);
    line->addWidget(new WeatherSourceLink(QStringLiteral("Data sources"), Prefs::weatherLegal(), source));
    line->addStretch(1);
    column->addWidget(source);
    m_page.finish();
}

} // namespace tessel::menubar
