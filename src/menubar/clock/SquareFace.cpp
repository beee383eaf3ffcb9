#include "menubar/clock/SquareFace.h"

#include "menubar/clock/BarFont.h"
#include "menubar/clock/ClockFace.h"
#include "menubar/clock/ClockFormat.h"
#include "menubar/clock/DateTile.h"
#include "menubar/clock/MenuBarClock.h"
#include "platform/Appearance.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr double squareInset = 1;       // clear space on every side
constexpr double squareLineGap = 2;     // between the hour and the minutes
constexpr double squareWideRatio = 1.5; // a slot this much wider than high keeps the wide face
// The wide faces are drawn for a bar 22 points high; a tray that shows its icon lower than this
// shrinks their smaller line (the date, about 8.6 points) under a readable size.
constexpr int squareWideMinHeight = 18;

// The ink of `text` in `font`, with y growing downwards from the baseline.
QRectF squareInk(const QString &text, const QFont &font)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path.boundingRect();
}

// The bold face at the size whose ink of `text` is `height` high and at most `width` wide.
QFont squareFit(const QString &text, double height, double width)
{
    constexpr double probe = 100;
    const QFont probeFont = BarFont::system(probe, QFont::Bold);
    const QRectF ink = squareInk(text, probeFont);
    if (ink.height() <= 0 || ink.width() <= 0) return probeFont;
    const double scale = std::min(height / ink.height(), width / ink.width());
    return BarFont::system(probe * scale, QFont::Bold);
}

// Draws `text` with its ink centred on `centreX` and its ink's bottom at `bottom`, snapped to whole
// device pixels.
void squareDraw(QPainter &painter, const QString &text, const QFont &font, double centreX, double bottom)
{
    const QRectF ink = squareInk(text, font);
    const double ratio = painter.device()->devicePixelRatioF();
    const double x = std::round((centreX - ink.center().x()) * ratio) / ratio;
    const double y = std::round((bottom - ink.bottom()) * ratio) / ratio;
    painter.setFont(font);
    painter.drawText(QPointF(x, y), text);
}
} // namespace

QStringList SquareFace::clockLines(const ClockFace &face, const ClockFormat &format)
{
    bool twentyFour = false;
    for (const ClockToken &token : format.tokens)
        if (token.kind() == ClockToken::Kind::hour24 || token.kind() == ClockToken::Kind::hour24Padded)
            twentyFour = true;
    const QDateTime local = face.zone.isValid() ? face.now.toTimeZone(face.zone) : face.now;
    int hour = local.time().hour();
    if (!twentyFour) hour = hour % 12 == 0 ? 12 : hour % 12;
    return {QString::number(hour), QStringLiteral("%1").arg(local.time().minute(), 2, 10, QLatin1Char('0'))};
}

QString SquareFace::countdownText(int minutes)
{
    return minutes < 1 ? QStringLiteral("now") : QString::number(minutes);
}

bool SquareFace::squareSlot(const QSize &slot)
{
    if (slot.isEmpty()) return true;
    return slot.width() < slot.height() * squareWideRatio || slot.height() < squareWideMinHeight;
}

QImage SquareFace::image(const ClockFace &face, const ClockFormat &format, int sidePx)
{
    const double s = sidePx;
    if (!face.meeting && face.shown == QLatin1String("date"))
        return DateTile::image(face.now, face.zone, s - 3);
    if (!face.meeting && face.shown == QLatin1String("mark")) return MenuBarClock::markImage(s - 3);

    QImage canvas = BarFont::canvas(QSizeF(s, s));
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const double inner = s - 2 * squareInset;

    if (face.meeting) {
        const MeetingPill::Colors colors = MeetingPill::colors(face.tint, face.minutes);
        if (colors.fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*colors.fill);
            painter.drawRoundedRect(QRectF(0, 0, s, s), 0.27 * s, 0.27 * s);
        }
        const QString text = countdownText(face.minutes);
        // Two digits fill most of the square; "now" is wider, so it comes out smaller.
        const QFont font = squareFit(text, 0.55 * s, inner - 2);
        painter.setPen(colors.ink);
        const QRectF ink = squareInk(text, font);
        squareDraw(painter, text, font, s / 2, (s + ink.height()) / 2);
        canvas.setText(QStringLiteral("Description"), face.meetingLabel.section(QLatin1Char('|'), 0, 0));
        return canvas;
    }

    const QStringList lines = clockLines(face, format);
    // Both lines share one size: the one at which "00" fills half the height less the gap.
    const double lineInk = (inner - squareLineGap) / 2;
    const QFont font = squareFit(QStringLiteral("00"), lineInk, inner);
    painter.setPen(Appearance::shared().labelColor());
    const double top = (s - (2 * lineInk + squareLineGap)) / 2;
    squareDraw(painter, lines.at(0), font, s / 2, top + lineInk);
    squareDraw(painter, lines.at(1), font, s / 2, top + 2 * lineInk + squareLineGap);
    canvas.setText(QStringLiteral("Description"), lines.join(QLatin1Char(':')));
    return canvas;
}

QList<QImage> SquareFace::images(const ClockFace &face, const ClockFormat &format)
{
    QList<QImage> list;
    for (const auto &[sidePx, ratio] : {std::pair{16, 1.0}, {22, 1.0}, {16, 2.0}, {22, 2.0}, {32, 2.0}}) {
        const BarFont::RatioScope scope(ratio);
        list.append(image(face, format, sidePx));
    }
    return list;
}

} // namespace tessel::menubar
