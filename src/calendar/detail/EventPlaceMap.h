#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessel::calendar {

// The small still map under an event's place: the place is looked up once through `Places`, and
// when something is found a 150-point map of the provider's tiles, 900 m across, shows the spot with
// an accent marker named after the place. A click runs `open`. Until a place is found, and when none
// is, the map is hidden and takes no room. Skipped for the fixture calendar, web addresses and vague
// place names. The card's view keeps one for its whole life, so a card searches at most once. Main
// thread.
class EventPlaceMap : public QWidget
{
    Q_OBJECT
public:
    // A point in degrees.
    struct Spot
    {
        double lat = 0;
        double lon = 0;
        bool operator==(const Spot &) const = default;
    };
    // One tile of the provider's square tiles.
    struct Tile
    {
        int zoom = 0;
        int x = 0;
        int y = 0;
        bool operator==(const Tile &) const = default;
    };

    static constexpr int mapHeight = 150;
    static constexpr double spanMetres = 900;
    static constexpr int cornerRadius = 12;
    static constexpr int tilePixels = 256;
    static constexpr int searchMs = 10000;
    static constexpr int tileMs = 10000;

    EventPlaceMap(const QString &place, std::function<void()> open, QWidget *parent = nullptr);

    [[nodiscard]] QString place() const { return m_place; }
    // A new place text; it is looked up only when no search ran yet and the card has been shown.
    void setPlace(const QString &place);
    // The card is on screen: look the place up now, when the rules allow.
    void appear();

    [[nodiscard]] bool looked() const { return m_looked; }
    [[nodiscard]] const std::optional<Spot> &spot() const { return m_spot; }
    // Whether the place may be looked up at all (not the fixture calendar, no web address, not vague).
    [[nodiscard]] static bool searchable(const QString &place);

    // The tiles that cover a map of `size` points centred on `spot` at `scale` device pixels per
    // point, and the address of one tile at the provider.
    [[nodiscard]] static QList<Tile> tiles(const Spot &spot, const QSizeF &size, qreal scale);
    [[nodiscard]] static QString tileUrl(const Tile &tile);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    // The search found the place: the map shows from now on.
    void spotFound();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void look();
    void found(const Spot &spot);
    void fetchTiles();
    QNetworkAccessManager &manager();

    QString m_place;
    std::function<void()> m_open;
    bool m_shown = false;
    bool m_looked = false;
    std::optional<Spot> m_spot;
    QNetworkAccessManager *m_manager = nullptr;
    QHash<QString, QImage> m_tiles;
    QSet<QString> m_asked;
};

} // namespace tessel::calendar
