/*
 * Looks a place name up once and paints a still map of it from downloaded tiles, with a pin and
 * the name on top. Control runs from appear() or setPlace() through look() to found(), which
 * stores the spot, shows the widget and starts fetchTiles(); answers land in m_tiles and trigger a
 * repaint. Fetching and painting both derive zoom and tile set from placeMapFrame() through
 * tiles(), so they must go on passing the same spot, size and scale, or painting looks for keys
 * that were not requested. A click or an activating key runs the callback.
 */
#include "calendar/detail/EventPlaceMap.h"

#include "calendar/look/Theme.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/understanding/EventKinds.h"
#include "platform/Places.h"
#include "platform/ServiceEndpoints.h"
#include "platform/WebCall.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {

// Metres per tile pixel at zoom 0 on the equator, for the provider's square web-mercator tiles.
constexpr double placeMapEquatorMetres = 156543.03392;
constexpr int placeMapMaxZoom = 19;

// Where the map's centre falls, in tile pixels of the whole world at `zoom`, and how many tile pixels
// make one point of the view.
struct PlaceMapFrame
{
    // The defaults describe a whole world in one tile; placeMapFrame() overwrites all four fields.
    int zoom = 0;
    double cx = 0;
    double cy = 0;
    double perPoint = 1;
};

// Picks the zoom whose tiles are at least as fine as the screen, so below the zoom limit tiles are
// shrunk, not enlarged. For a 300 by 150 view at the equator and scale 1, 900 m over 150 points is
// 6 m per point; log2(156543 / 6) is about 14.67, which gives zoom 15 at 4.78 m per tile pixel and
// a perPoint of about 1.26.
PlaceMapFrame placeMapFrame(const EventPlaceMap::Spot &spot, const QSizeF &size, qreal scale)
{
    // The span is measured across the shorter side, and the floor of 1 keeps an empty size from
    // dividing by zero.
    const double shortest = std::max(1.0, std::min(size.width(), size.height()));
    const double metresPerPoint = EventPlaceMap::spanMetres / shortest;
    const double latRad = spot.lat * M_PI / 180;
    // Mercator stretches the map away from the equator, so a tile pixel covers less ground there:
    // half as much at 60 degrees. The floor of 0.01 keeps the logarithm finite near the poles.
    const double ground = placeMapEquatorMetres * std::max(0.01, std::cos(latRad));
    const double wanted = std::log2(ground * std::max(1.0, double(scale)) / metresPerPoint);
    PlaceMapFrame frame;
    // Rounding up picks the finer level; the tiny subtraction stops rounding noise from pushing an
    // exact whole level one higher.
    frame.zoom = std::clamp(int(std::ceil(wanted - 1e-6)), 0, placeMapMaxZoom);
    const double world = double(EventPlaceMap::tilePixels) * std::ldexp(1.0, frame.zoom);
    frame.cx = (spot.lon + 180) / 360 * world;
    // Web-mercator rows count from the north: the equator falls on half the world's height and
    // northern latitudes on smaller values.
    frame.cy = (1 - std::asinh(std::tan(latRad)) / M_PI) / 2 * world;
    frame.perPoint = metresPerPoint / (ground / std::ldexp(1.0, frame.zoom));
    return frame;
}

// Serves as the key of both m_tiles and m_asked and as the path in tileUrl(). The zoom is part of
// it, so tiles of different levels can be held side by side.
QString placeMapKey(const EventPlaceMap::Tile &tile)
{
    return QStringLiteral("%1/%2/%3").arg(tile.zoom).arg(tile.x).arg(tile.y);
}

} // namespace

EventPlaceMap::EventPlaceMap(const QString &place, std::function<void()> open, QWidget *parent)
    : QWidget(parent), m_place(place), m_open(std::move(open))
{
    setCursor(Qt::PointingHandCursor);
    // Focus comes by keyboard only; a click opens the map without leaving a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(mapHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Map of ") + place + QStringLiteral(". Opens Maps."));
    setVisible(false);
}

void EventPlaceMap::setPlace(const QString &place)
{
    if (place == m_place) return;
    m_place = place;
    setAccessibleName(QStringLiteral("Map of ") + place + QStringLiteral(". Opens Maps."));
    update();
    // Before appear() the new text is just stored, and appear() then searches for the latest one.
    if (m_shown) look();
}

void EventPlaceMap::appear()
{
    m_shown = true;
    look();
}

bool EventPlaceMap::searchable(const QString &place)
{
    if (FixtureCalendar::on()) return false;
    if (EventKinds::isVagueAddress(place)) return false;
    if (place.toLower().startsWith(QLatin1String("http"))) return false;
    return !place.trimmed().isEmpty();
}

void EventPlaceMap::look()
{
    if (m_looked || !searchable(m_place)) return;
    // Set before the answer arrives, so a second appear() or a setPlace() during the search cannot
    // start another, and a search without a result is not repeated. A place refused above leaves
    // the flag clear, so a later, searchable text still gets its chance.
    m_looked = true;
    WebCall::Budget budget;
    budget.wholeMs = searchMs;
    Places::geocode(manager(), m_place, budget, this, [this](const std::optional<PlaceItem> &item) {
        if (item) found({item->lat, item->lon});
    });
}

void EventPlaceMap::found(const Spot &spot)
{
    // Must be stored first: fetchTiles() and paintEvent() return early without a spot, and showing
    // the widget can already lead to a resize.
    m_spot = spot;
    setVisible(true);
    updateGeometry();
    fetchTiles();
    update();
    emit spotFound();
}

// Created on first use, so a map that never searches makes no network manager.
QNetworkAccessManager &EventPlaceMap::manager()
{
    if (!m_manager) m_manager = WebCall::makeManager(this);
    return *m_manager;
}

QList<EventPlaceMap::Tile> EventPlaceMap::tiles(const Spot &spot, const QSizeF &size, qreal scale)
{
    const PlaceMapFrame frame = placeMapFrame(spot, size, scale);
    const double halfW = size.width() / 2 * frame.perPoint;
    const double halfH = size.height() / 2 * frame.perPoint;
    // One side of the world in tiles. The zoom is at most 19, so the shift fits an int.
    const int count = 1 << frame.zoom;
    const int x0 = int(std::floor((frame.cx - halfW) / tilePixels));
    // The small subtraction keeps a view that ends exactly on a tile border from asking for the
    // next column, of which nothing would show. The last row below is treated alike.
    const int x1 = int(std::floor((frame.cx + halfW - 1e-9) / tilePixels));
    // Rows are cut off at the poles, where the world ends, while columns wrap around it.
    const int y0 = std::max(0, int(std::floor((frame.cy - halfH) / tilePixels)));
    const int y1 = std::min(count - 1, int(std::floor((frame.cy + halfH - 1e-9) / tilePixels)));
    QList<Tile> out;
    for (int y = y0; y <= y1; ++y) {
        // The double modulo is needed because % keeps the sign in C++: with 4 columns, -1 becomes
        // (-1 + 4) % 4 = 3.
        for (int x = x0; x <= x1; ++x)
            out.append({frame.zoom, ((x % count) + count) % count, y});
    }
    return out;
}

QString EventPlaceMap::tileUrl(const Tile &tile)
{
    return ServiceEndpoints::places() + QStringLiteral("/tiles/") + placeMapKey(tile) +
           QStringLiteral(".png");
}

// Runs when the spot is found and on each resize, and requests only what was not asked for before.
void EventPlaceMap::fetchTiles()
{
    if (!m_spot || width() <= 0) return;
    const QString scheme = QUrl(ServiceEndpoints::places()).scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
    for (const Tile &tile : tiles(*m_spot, QSizeF(size()), devicePixelRatioF())) {
        const QString key = placeMapKey(tile);
        if (m_asked.contains(key)) continue;
        // Marked when asked, not when received, so resizes during a download send no duplicates. A
        // tile that fails is therefore not requested again by this widget, and its place keeps the
        // background colour.
        m_asked.insert(key);
        QNetworkRequest request{QUrl(tileUrl(tile))};
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TesselCalendar"));
        WebCall::Budget budget;
        budget.wholeMs = tileMs;
        WebCall::send(manager(), request, "GET", QByteArray(), budget, this,
                      [this, key](const WebAnswer &answer) {
                          if (answer.status != 200) return;
                          const QImage image = QImage::fromData(answer.body);
                          // Data that does not decode is dropped, so m_tiles holds only drawable
                          // images.
                          if (image.isNull()) return;
                          m_tiles.insert(key, image);
                          update();
                      });
    }
}

QSize EventPlaceMap::sizeHint() const
{
    return {300, mapHeight};
}

QSize EventPlaceMap::minimumSizeHint() const
{
    return {0, mapHeight};
}

void EventPlaceMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height is fixed, so from a width of 150 points up the zoom stays the same and a wider
    // map only needs further columns.
    fetchTiles();
}

void EventPlaceMap::paintEvent(QPaintEvent *)
{
    if (!m_spot) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Inset by half a point so that the 1-point border drawn at the end lies wholly inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    // The clip rounds off tiles, pin and name. The matching restore() lifts it before the border
    // is drawn, which would otherwise lose its outer half.
    p.save();
    p.setClipPath(shape);
    p.fillRect(rect(), Theme::raised().resolve(this));

    const QSizeF area(size());
    const PlaceMapFrame frame = placeMapFrame(*m_spot, area, devicePixelRatioF());
    const int count = 1 << frame.zoom;
    // A tile's edge in points: with a perPoint of 1.26, 256 pixels shrink to about 204.
    const double side = tilePixels / frame.perPoint;
    const double halfW = area.width() / 2 * frame.perPoint;
    const int x0 = int(std::floor((frame.cx - halfW) / tilePixels));
    // Smoothed tile edges would blend with the background and show as lines between tiles.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Tile &tile : tiles(*m_spot, area, devicePixelRatioF())) {
        const auto image = m_tiles.constFind(placeMapKey(tile));
        if (image == m_tiles.constEnd()) continue;
        // The unwrapped column of this tile: the first column left of the centre, then onwards.
        int column = tile.x;
        while (column < x0)
            column += count;
        // Whole pixels, so that neighbouring tiles meet without a seam.
        const double left = std::floor(area.width() / 2 + (column * tilePixels - frame.cx) / frame.perPoint);
        const double top = std::floor(area.height() / 2 + (tile.y * tilePixels - frame.cy) / frame.perPoint);
        // The rounding above puts neighbours 203 or 204 points apart for a side of 203.8; a width
        // of 205 covers either step, and the next tile paints over the surplus.
        const QRectF target(left, top, std::ceil(side) + 1, std::ceil(side) + 1);
        p.drawImage(target, *image);
    }
    p.setRenderHint(QPainter::Antialiasing);

    // The marker: an accent pin whose tip marks the spot, the place's name under it.
    const QPointF tip(area.width() / 2, area.height() / 2);
    const qreal r = 9;
    const QPointF head(tip.x(), tip.y() - 18);
    QPainterPath pin;
    pin.moveTo(tip);
    pin.cubicTo(tip + QPointF(-2, -4), head + QPointF(-r, r * 0.6), head + QPointF(-r, 0));
    // From the left of the head clockwise over the top to its right; the negative sweep gives the
    // direction. A positive one would run through the underside.
    pin.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 180, -180);
    pin.cubicTo(head + QPointF(r, r * 0.6), tip + QPointF(2, -4), tip);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    p.setBrush(Theme::accent().resolve(this));
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(head, 3.5, 3.5);

    const QFont font = Theme::font(Theme::TextStyle::caption, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Line breaks become spaces because the name is drawn as one line, and 12 points stay free on
    // either side.
    const QString title = metrics.elidedText(m_place.simplified(), Qt::ElideRight, area.width() - 24);
    // addText() places the baseline, so the ascent is added to put the top of the text 4 points
    // below the tip.
    const QPointF at(tip.x() - metrics.horizontalAdvance(title) / 2, tip.y() + 4 + metrics.ascent());
    QPainterPath text;
    text.addText(at, font, title);
    p.setBrush(Qt::NoBrush);
    // Stroked first and filled afterwards, so 1.5 points of card colour remain around the letters
    // and keep them readable on the tiles.
    p.setPen(QPen(Theme::card().resolve(this), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(text);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::ink().resolve(this));
    p.drawPath(text);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::line().resolve(this), 1));
    p.drawPath(shape);
    if (hasFocus()) {
        p.setPen(QPen(Theme::accent().resolve(this), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    }
}

void EventPlaceMap::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this widget receive the release; an ignored press would pass to
    // the parent, and the release with it.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EventPlaceMap::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the map cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (m_open) m_open();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EventPlaceMap::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_open) m_open();
        event->accept();
        return;
    }
    // Other keys go on to the base class, which leaves them for the parent.
    QWidget::keyPressEvent(event);
}

} // namespace tessel::calendar
