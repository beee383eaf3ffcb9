/*
 * Holds the one-line clock as a list of tokens and turns that list into pattern strings for the
 * defaults, into plain text or into a drawable line. Loading decodes the stored array, tries
 * Brimwell's array when nothing usable came out of it, and ends at the first preset. Both
 * renderers walk the tokens in order and treat the calendar glyph apart, because
 * `ClockToken::text` gives nothing for it: the plain text writes the day number, the drawn line
 * inserts a `DateTile` image.
 */
#include "menubar/clock/ClockFormat.h"

#include "kits/diagnostics/Diag.h"
#include "menubar/clock/BarFont.h"
#include "menubar/clock/BrimwellDefaults.h"
#include "menubar/clock/DateTile.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

namespace tessel::menubar {

namespace {
using ClockFormatKind = ClockToken::Kind;

ClockToken clockFormatLit(const char *text)
{
    return ClockToken::literal(QString::fromUtf8(text));
}

// The tokens of a stored array: none when the value is not an array of texts, else every pattern
// that decodes, in order.
QList<ClockToken> clockFormatDecoded(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList) return {};
    const QVariantList items = value.toList();
    QList<ClockToken> tokens;
    for (const QVariant &item : items) {
        if (item.typeId() != QMetaType::QString) return {};
        if (const auto token = ClockToken::decode(item.toString())) tokens.append(*token);
    }
    return tokens;
}
} // namespace

ClockFormat ClockFormat::tamselDefault()
{
    // Depends on "yours" staying first in `presets`; reordering that list would change the
    // default.
    return presets().first().format;
}

QList<ClockPreset> ClockFormat::presets()
{
    // A bare kind in these lists becomes a token through the non-explicit `ClockToken`
    // constructor. At 19:05 on 28 November "yours" yields 7, a colon, 05, PM, the bars, Nov, a
    // space and then the tile for day 28.
    return {
        {QStringLiteral("yours"), QStringLiteral("7:05PM || Nov 28"),
         ClockFormat{{ClockFormatKind::hour12, clockFormatLit(":"), ClockFormatKind::minute,
                      ClockFormatKind::ampmUpper, clockFormatLit(" || "), ClockFormatKind::monthAbbr,
                      clockFormatLit(" "), ClockFormatKind::calendarGlyph}}},
        {QStringLiteral("apple"), QStringLiteral("Sat Nov 28  7:05 PM"),
         ClockFormat{{ClockFormatKind::calendarGlyph, clockFormatLit(" "), ClockFormatKind::weekdayAbbr,
                      clockFormatLit(" "), ClockFormatKind::monthAbbr, clockFormatLit(" "),
                      ClockFormatKind::dayOfMonth, clockFormatLit("  "), ClockFormatKind::hour12,
                      clockFormatLit(":"), ClockFormatKind::minute, clockFormatLit(" "),
                      ClockFormatKind::ampmUpper}}},
        {QStringLiteral("time"), QStringLiteral("7:05 PM"),
         ClockFormat{{ClockFormatKind::hour12, clockFormatLit(":"), ClockFormatKind::minute,
                      clockFormatLit(" "), ClockFormatKind::ampmUpper, clockFormatLit(" "),
                      ClockFormatKind::calendarGlyph}}},
        {QStringLiteral("24h"), QStringLiteral("19:05  Sat 28"),
         ClockFormat{{ClockFormatKind::hour24Padded, clockFormatLit(":"), ClockFormatKind::minute,
                      clockFormatLit("  "), ClockFormatKind::weekdayAbbr, clockFormatLit(" "),
                      ClockFormatKind::dayOfMonth, clockFormatLit(" "), ClockFormatKind::calendarGlyph}}},
    };
}

bool ClockFormat::showsSeconds() const
{
    for (const ClockToken &token : tokens) {
        if (token.needsSeconds()) return true;
    }
    return false;
}

ClockFormat ClockFormat::load(Defaults &defaults)
{
    const QList<ClockToken> saved = clockFormatDecoded(defaults.value(QString::fromLatin1(key)));
    // An empty list stands for a missing value, a malformed one or one made up of unknown
    // patterns; each case moves on to Brimwell's format.
    if (!saved.isEmpty()) return ClockFormat{saved};
    if (const auto brimwell = BrimwellDefaults::read()) {
        const QList<ClockToken> imported = clockFormatDecoded(brimwell->value(QStringLiteral("clockFormat")));
        if (!imported.isEmpty()) {
            const ClockFormat format{imported};
            // Once saved under our own key, the format is found by the first check of the next
            // load, so later edits in Brimwell no longer reach this clock.
            format.save(defaults);
            Diag::note(QStringLiteral("menu bar clock: Brimwell's format imported"));
            return format;
        }
    }
    return tamselDefault();
}

ClockFormat ClockFormat::load()
{
    return load(Defaults::standard());
}

void ClockFormat::save(Defaults &defaults) const
{
    // A format without tokens is stored as an empty array, which `load` treats as nothing saved.
    QVariantList patterns;
    for (const ClockToken &token : tokens)
        patterns.append(token.encoded());
    defaults.setValue(QString::fromLatin1(key), patterns);
}

void ClockFormat::save() const
{
    save(Defaults::standard());
}

QString ClockFormat::plainText(const QDateTime &date, const QTimeZone &zone) const
{
    QString out;
    for (const ClockToken &token : tokens) {
        if (token.isGlyph()) {
            const QDateTime local = zone.isValid() ? date.toTimeZone(zone) : date;
            // An invalid date has no day, so 1 stands in for it.
            out += QString::number(local.date().isValid() ? local.date().day() : 1);
        } else if (const auto text = token.text(date, zone)) {
            out += *text;
        }
    }
    return out;
}

QRectF ClockFormat::attachmentBounds(const QImage &image, const QFont &font)
{
    const QSizeF size = image.deviceIndependentSize();
    // Here y counts upwards from the baseline. A cap height of 10 and an image 16 points high give
    // (10 - 16) / 2 - 0.5 = -3.5, so the image's middle lies at 4.5, half a point under the
    // capitals' middle at 5.
    return QRectF(0, (BarFont::capHeight(font) - size.height()) / 2 - 0.5, size.width(), size.height());
}

BarText ClockFormat::attributed(const QDateTime &date, const QTimeZone &zone,
                                const std::optional<QImage> &meeting) const
{
    const double size = BarFont::pointSize();
    const QFont font = BarFont::monospacedDigits(size);
    const QColor label = Appearance::shared().labelColor();
    constexpr qreal lowered = -1;
    BarText line;
    if (meeting) {
        // The pill and the tiles are placed by the text's own font, so they line up with the
        // capitals and with each other.
        line.appendImage(*meeting, attachmentBounds(*meeting, font));
        line.appendText(QStringLiteral(" "), font, label, lowered);
    }
    for (const ClockToken &token : tokens) {
        if (token.isGlyph()) {
            const QImage tile = DateTile::image(date, zone, size);
            line.appendImage(tile, attachmentBounds(tile, font));
        } else if (const auto text = token.text(date, zone)) {
            line.appendText(*text, font, label, lowered);
        }
    }
    return line;
}

BarText ClockFormat::attributedPillOnly(const QImage &pill) const
{
    BarText line;
    line.appendBareText(QStringLiteral(" "));
    line.appendImage(pill, attachmentBounds(pill, BarFont::system(BarFont::pointSize())));
    return line;
}

} // namespace tessel::menubar
