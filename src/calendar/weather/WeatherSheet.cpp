/*
 * Draws one day's forecast as a scrolling column under a fixed bar with a heading and the closing
 * button. The constructor builds the bar and the scroll area once, then `rebuild` fills the column
 * from the shared store, through `buildForecast` when there is a forecast and `buildEmpty` when
 * there is none. Four of the store's signals lead back to `rebuild`, which replaces the whole
 * column. Showing the sheet asks the store for its attribution, whose arrival comes back through
 * one of those signals. `buildForecast` and `buildHeader` dereference the forecast unchecked, so
 * `rebuild` has to test for it first.
 */
#include "calendar/weather/WeatherSheet.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/weather/WeatherButton.h"
#include "calendar/weather/WeatherCard.h"
#include "calendar/weather/WeatherColumn.h"
#include "calendar/weather/WeatherDaysCard.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherGlyph.h"
#include "calendar/weather/WeatherHoursCard.h"
#include "calendar/weather/WeatherLabel.h"
#include "calendar/weather/WeatherMark.h"
#include "calendar/weather/WeatherStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessel::calendar {

namespace {
// An en dash stands in for the temperature both when there is no forecast at all and when the
// forecast does not hold the day.
const QString sheetNoValue = QStringLiteral("\u2013");

// The footer's link: its children are its label; a click anywhere opens the address.
class SheetLink : public QAbstractButton
{
public:
    // The link keeps its own copy of the address, so a click does not depend on the sheet's
    // `m_link`, which a rebuild may set to something else.
    SheetLink(const QUrl &target, QWidget *parent) : QAbstractButton(parent), m_target(target)
    {
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets the Tab key reach the link as well as a click, so it can be opened
        // from the keyboard.
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(44);
        connect(this, &QAbstractButton::clicked, this, [this] { QDesktopServices::openUrl(m_target); });
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // The height follows the label row but never goes below 44: a row 16 high gives 44, one 60
        // high gives 60. The footer adds the layout after construction, so the hint has to cope
        // with there being none yet.
        const QSize inner = layout() ? layout()->sizeHint() : QSize();
        return {inner.width(), std::max(44, inner.height())};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The focus ring shows only once the keyboard has moved the focus in this window. A link
        // focused by a mouse click alone stays without a ring.
        if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        // A 2 wide pen reaches 1 to either side of its path, so the path is drawn 1 inside the
        // edge. On the edge itself, the outer half of the line would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

private:
    QUrl m_target;
};

// A symbol and its text, `spacing` apart, as one line.
QWidget *sheetLabelled(const QString &symbol, const QString &text, const DynamicColor &role, bool ownColours,
                       QWidget *parent)
{
    // With `ownColours` the role colours the text alone; otherwise the glyph and the text share
    // it.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The glyph is sized from the height of the text's font, rounded up to a whole number. At a
    // height of 20, a glyph in its own colours gets 25 and a plain one 18.
    const QFont font = WeatherLabel::styleFont(WeatherLabel::Style::subheadline, QFont::DemiBold);
    // A glyph in its own colours (sunrise, sunset) carries more detail: it gets more room.
    const qreal size = std::ceil(QFontMetricsF(font).height() * (ownColours ? 1.25 : 0.9));
    layout->addWidget(ownColours ? new WeatherGlyph(symbol, size, WeatherGlyph::Mode::colour, row)
                                 : new WeatherGlyph(symbol, size, role, row));
    layout->addWidget(new WeatherLabel(text, WeatherLabel::Style::subheadline, QFont::DemiBold, role, row));
    return row;
}

// Installs the layout on `owner`, which can hold just one, so this is called once per widget. The
// margins are zeroed because these stacks nest, and the style's default margins would add up at
// each level.
QVBoxLayout *sheetStack(QWidget *owner, int spacing)
{
    auto *stack = new QVBoxLayout(owner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

// Turns a fraction into whole percent without a sign, so the caller can add "%" for the eye or
// "percent" for the ear. Rounding comes before the integer conversion, which cuts off: 0.29 * 100
// is slightly under 29 in floating point and would otherwise give 28.
QString sheetPercent(double rain)
{
    return QString::number(qint64(std::round(rain * 100)));
}
} // namespace

// The day is fixed for the life of the sheet; another day needs another sheet. The bar sits
// outside the scroll area, so the closing button stays in reach however far the column is
// scrolled.
WeatherSheet::WeatherSheet(const QDateTime &day, QWidget *parent) : QWidget(parent), m_day(day)
{
    setObjectName(QStringLiteral("WeatherSheet"));
    auto *outer = sheetStack(this, 0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 6, 8, 6);
    WeatherButton::Look doneLook;
    doneLook.style = WeatherLabel::Style::body;
    doneLook.ink = Theme::accentInk();
    doneLook.sidePadding = 12;
    m_done = new WeatherButton(QString::fromLatin1(doneTitle), doneLook, bar);
    auto *heading = new WeatherLabel(QString::fromLatin1(title), WeatherLabel::Style::headline,
                                     QFont::DemiBold, Theme::ink(), bar);
    heading->setAlignment(Qt::AlignCenter);
    // An empty space as wide as the button balances it on the other side. Without it the centred
    // heading would be pushed visibly to the left.
    barRow->addSpacing(m_done->sizeHint().width());
    barRow->addWidget(heading, 1);
    barRow->addWidget(m_done);
    outer->addWidget(bar);
    connect(m_done, &QAbstractButton::clicked, this, &WeatherSheet::dismissRequested);

    m_scroll = WeatherColumn::scroller(this);
    outer->addWidget(m_scroll, 1);

    WeatherStore &store = WeatherStore::shared();
    // One refresh can set off several of these in a row, since the store sets the forecast, the
    // source and the state one after the other. Each rebuild must therefore work from a store that
    // is halfway through its update. The store's general `changed` is not connected, as it follows
    // each of these and would double the work.
    for (auto signal : {&WeatherStore::forecastChanged, &WeatherStore::stateChanged,
                        &WeatherStore::sourceChanged, &WeatherStore::attributionChanged})
        connect(&store, signal, this, &WeatherSheet::rebuild);
    // The first fill has to wait until `m_scroll` exists, because `rebuild` reads its scroll bar.
    rebuild();
}

void WeatherSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. It is not a new opening, so it is neither counted nor followed by a request.
    if (event->spontaneous()) return;
    Usage::record(Usage::Feature::weatherSheet);
    // If the store already holds the attribution this changes nothing; if it arrives later, its
    // signal rebuilds the footer with the marks.
    WeatherStore::shared().loadAttribution();
}

void WeatherSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
}

// Today gives the current temperature, any other day its high. With the store's test forecast,
// today gives 17 although its high is 16, and the day after tomorrow gives its high of 18.
QString WeatherSheet::bigNumber(const QDateTime &day, const QDateTime &now)
{
    const std::optional<WeatherForecast> &forecast = WeatherStore::shared().forecast();
    if (!forecast) return sheetNoValue;
    // Local dates are compared, so the time of day within `day` and `now` plays no part.
    if (day.toLocalTime().date() == now.toLocalTime().date()) return WeatherFormat::temp(forecast->temp);
    if (const std::optional<WeatherDay> entry = forecast->day(day)) return WeatherFormat::temp(entry->high);
    return sheetNoValue;
}

// Returns an empty line without a forecast. The store's source word decides the ending: "cache"
// adds the stored forecast's words, while "network", "fixture" and the empty word before the first
// refresh leave it off.
QString WeatherSheet::updatedLine()
{
    const WeatherStore &store = WeatherStore::shared();
    if (!store.forecast()) return {};
    QString line = QStringLiteral("Updated ") + Format::clock(ReferenceDate::date(store.forecast()->fetched));
    if (store.source() == QLatin1String("cache"))
        line += QStringLiteral(", from this ") + QString::fromLatin1(Platform::deviceWord) +
                QStringLiteral("'s stored forecast");
    return line;
}

// The failure text is the one the store put into its state. Being off, or ready without a
// forecast, falls through to the last line.
QString WeatherSheet::emptyMessage()
{
    const WeatherStore::State state = WeatherStore::shared().state();
    if (state.phase == WeatherStore::Phase::loading) return QStringLiteral("Getting the forecast\u2026");
    if (state.phase == WeatherStore::Phase::failed) return state.message;
    return QStringLiteral("No forecast yet.");
}

void WeatherSheet::rebuild()
{
    // The position has to be read before the fill replaces the content. It is set again on a later
    // turn of the event loop, because until the new column is laid out the scroll bar's range may
    // not reach that far and the value would be cut to fit. If the new content is shorter, the bar
    // stops at its end.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The previous content goes with the new ground.
    QWidget *column = WeatherColumn::fill(m_scroll, maxColumnWidth, 20);
    auto *stack = sheetStack(column, 0);
    stack->addWidget(WeatherStore::shared().forecast() ? buildForecast(column) : buildEmpty(column));
    // The stretch takes up spare height, so short content stays at the top instead of spreading
    // over the sheet.
    stack->addStretch(1);
    // A change that arrives while the person reads keeps the place they scrolled to.
    QTimer::singleShot(0, m_scroll,
                       [scroll = m_scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
}

// Needs a forecast in the store. The order of the calls here is the order on the sheet, and parts
// without data are left out rather than shown empty.
QWidget *WeatherSheet::buildForecast(QWidget *parent)
{
    const WeatherForecast &forecast = *WeatherStore::shared().forecast();
    const QDateTime now = Clock::now();
    const bool today = m_day.toLocalTime().date() == now.toLocalTime().date();
    const std::optional<WeatherDay> entry = forecast.day(m_day);
    auto *box = new QWidget(parent);
    auto *stack = sheetStack(box, 18);
    stack->addWidget(buildHeader(box, today));
    // The rain line speaks of the coming hour, so it would be wrong on any other day. A line that
    // is missing or empty adds no row.
    if (today && forecast.minuteLine && !forecast.minuteLine->isEmpty())
        stack->addWidget(
            sheetLabelled(QStringLiteral("umbrella"), *forecast.minuteLine, Theme::accentInk(), false, box));
    // Both times are needed, as the card shows them as a pair. A day without one of them, as
    // happens near the poles, gets no card.
    if (entry && entry->sunrise && entry->sunset) {
        auto *sun = new WeatherCard(Theme::radius, 14, box);
        auto *row = new QHBoxLayout(sun);
        row->setContentsMargins(sun->contentsMargins());
        const QString rise = Format::clock(ReferenceDate::date(*entry->sunrise));
        const QString set = Format::clock(ReferenceDate::date(*entry->sunset));
        row->addWidget(sheetLabelled(QStringLiteral("sunrise"), rise, Theme::ink(), true, sun));
        row->addStretch(1);
        row->addWidget(sheetLabelled(QStringLiteral("sunset"), set, Theme::ink(), true, sun));
        sun->setObjectName(QStringLiteral("WeatherSunCard"));
        // The visible texts are two bare times, so the card's spoken name says which is the
        // sunrise and which the sunset.
        sun->setAccessibleName(QStringLiteral("Sunrise ") + rise + QStringLiteral(", sunset ") + set);
        stack->addWidget(sun);
    }
    if (today) {
        // The hours are picked against the present moment, so an old forecast may have none left;
        // then there is no card.
        const QList<WeatherHour> hours = WeatherHoursCard::shown(forecast.hours, now);
        if (!hours.isEmpty()) stack->addWidget(new WeatherHoursCard(hours, box));
    }
    stack->addWidget(new WeatherDaysCard(forecast.days, m_day, now, box));
    stack->addWidget(buildFooter(box));
    return box;
}

QWidget *WeatherSheet::buildHeader(QWidget *parent, bool today)
{
    const WeatherForecast &forecast = *WeatherStore::shared().forecast();
    const QDateTime now = Clock::now();
    const std::optional<WeatherDay> entry = forecast.day(m_day);
    const QDate date = m_day.toLocalTime().date();
    auto *header = new QWidget(parent);
    auto *stack = sheetStack(header, 6);
    // The relative name of the day is used where `Format::relative` has one, and the weekday's
    // name otherwise; the month and day follow either way.
    stack->addWidget(new WeatherLabel(Format::relative(m_day, now).value_or(Format::weekday(date)) +
                                          QStringLiteral(", ") + Format::monthDay(date),
                                      WeatherLabel::Style::subheadline, QFont::DemiBold, Theme::muted(),
                                      header));
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    auto *number = new WeatherLabel(bigNumber(m_day, now), WeatherLabel::Style::body, QFont::DemiBold,
                                    Theme::ink(), header);
    // The style's font is copied and only its size changed, so the family and the weight stay
    // those of the label.
    QFont big = number->font();
    big.setPixelSize(64);
    number->setFont(big);
    number->setObjectName(QStringLiteral("WeatherBigNumber"));
    left->addWidget(number);
    // The condition describes the sky right now, so other days go without it.
    if (today)
        left->addWidget(new WeatherLabel(forecast.condition, WeatherLabel::Style::headline, QFont::DemiBold,
                                         Theme::ink(), header));
    if (entry) {
        auto *dayRow = new QWidget(header);
        dayRow->setObjectName(QStringLiteral("WeatherDayRow"));
        auto *items = new QHBoxLayout(dayRow);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(12);
        items->addWidget(sheetLabelled(QStringLiteral("arrow.up"), WeatherFormat::temp(entry->high),
                                       Theme::ink(), false, dayRow));
        items->addWidget(sheetLabelled(QStringLiteral("arrow.down"), WeatherFormat::temp(entry->low),
                                       Theme::ink2(), false, dayRow));
        // The spoken text grows alongside the visible row, so a change to one of them needs the
        // same change to the other.
        QString spoken = WeatherFormat::spoken(*entry);
        // A small chance is left out of both the row and the spoken text: 0.1 shows as 10%, while
        // 0.09 shows nothing.
        if (entry->rain >= 0.1) {
            const QString percent = sheetPercent(entry->rain);
            items->addWidget(sheetLabelled(QStringLiteral("drop"), percent + QLatin1Char('%'), Theme::ink2(),
                                           false, dayRow));
            spoken += QStringLiteral(", ") + percent + QStringLiteral(" percent chance of rain");
        }
        items->addStretch(1);
        dayRow->setAccessibleName(spoken);
        left->addWidget(dayRow);
    }
    row->addLayout(left);
    row->addStretch(1);
    // Today takes the current sky, another day its own entry, and a day outside the forecast a
    // plain cloud.
    const QString symbol = today ? forecast.symbol : entry ? entry->symbol : QStringLiteral("cloud");
    auto *sky = new WeatherGlyph(symbol, 56, WeatherGlyph::Mode::colour, header);
    sky->setObjectName(QStringLiteral("WeatherBigSymbol"));
    row->addWidget(sky, 0, Qt::AlignVCenter);
    stack->addLayout(row);
    return header;
}

QWidget *WeatherSheet::buildFooter(QWidget *parent)
{
    const WeatherStore &store = WeatherStore::shared();
    auto *footer = new QWidget(parent);
    auto *stack = sheetStack(footer, 8);
    auto *updated =
        new WeatherLabel(updatedLine(), WeatherLabel::Style::caption, QFont::Normal, Theme::muted(), footer);
    updated->setObjectName(QStringLiteral("WeatherUpdated"));
    stack->addWidget(updated);
    const QString name = store.providerName();
    SheetLink *link = nullptr;
    // Both branches set `m_link` before they build the link from it, so `linkTarget` matches what
    // a click opens.
    if (const std::optional<WeatherStore::Attribution> &marks = store.attribution()) {
        m_link = marks->legal;
        link = new SheetLink(m_link, footer);
        auto *row = new QHBoxLayout(link);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new WeatherMark(marks->light, marks->dark, name, link));
        row->addWidget(new WeatherLabel(QStringLiteral("Data sources"), WeatherLabel::Style::caption,
                                        QFont::DemiBold, Theme::accentInk(), link));
        row->addStretch(1);
        link->setAccessibleName(name + QStringLiteral(", data sources"));
    } else {
        m_link = QUrl(QString::fromLatin1(WeatherStore::legalFallback));
        link = new SheetLink(m_link, footer);
        auto *row = new QHBoxLayout(link);
        row->setContentsMargins(0, 0, 0, 0);
        const QString text = QStringLiteral("Weather from ") + name + QStringLiteral(" \u00B7 Data sources");
        row->addWidget(
            new WeatherLabel(text, WeatherLabel::Style::caption, QFont::DemiBold, Theme::accentInk(), link));
        row->addStretch(1);
        link->setAccessibleName(text);
    }
    link->setObjectName(QStringLiteral("WeatherLink"));
    // The labels and the mark let the mouse through, so a press on them lands on the link beneath.
    // This runs after both branches have added their children; one added later would not be
    // covered.
    for (QWidget *child : link->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(link);
    return footer;
}

QWidget *WeatherSheet::buildEmpty(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    auto *stack = sheetStack(empty, 10);
    // Replaces the zero margins from `sheetStack` to set the message 40 below the top.
    stack->setContentsMargins(0, 40, 0, 0);
    stack->addWidget(new WeatherGlyph(QStringLiteral("cloud"), 36, Theme::muted(), empty), 0,
                     Qt::AlignHCenter);
    auto *message = new WeatherLabel(emptyMessage(), WeatherLabel::Style::subheadline, QFont::Normal,
                                     Theme::muted(), empty);
    message->setObjectName(QStringLiteral("WeatherEmptyMessage"));
    message->setAlignment(Qt::AlignHCenter);
    // A failure message is a full sentence or two, which has to wrap in a narrow sheet.
    message->setWordWrap(true);
    stack->addWidget(message);
    return empty;
}

} // namespace tessel::calendar
