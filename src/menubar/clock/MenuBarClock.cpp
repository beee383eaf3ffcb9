/*
 * Keeps one tray item's picture, label, tool tip and accessibility text in step with the time, the
 * settings and the next meeting. A render takes one snapshot of these as a `ClockFace`, publishes
 * whether the clock is claimed, then builds a change key from it; an unforced render with an
 * unchanged key stops there. Otherwise the snapshot goes to the square face, the stacked clock or
 * `compose`, and the result to the button. Where the moment of the next change can have shifted (a
 * tick, a feed change, attaching, a reload), `arm` follows the render and times the next one. The
 * last function draws a sample bar to a PNG without touching an instance.
 */
#include "menubar/clock/MenuBarClock.h"

#include "menubar/clock/BarFont.h"
#include "menubar/clock/BrimwellState.h"
#include "menubar/clock/ClockFace.h"
#include "menubar/clock/ClockHandoff.h"
#include "menubar/clock/DateTile.h"
#include "menubar/clock/MeetingPill.h"
#include "menubar/clock/SquareFace.h"
#include "menubar/clock/StackedClock.h"
#include "menubar/clock/TrayStatusButton.h"
#include "menubar/feed/CalendarFeed.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/LocaleDates.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr int clockFaceHeight = 22;
// Added to the computed fire time so that a render lands just past the boundary and reads the new
// minute or second, not the last instant of the old one.
constexpr int clockSlackMs = 50;
constexpr const char *clockMarkResource = ":/icons/calendar.badge.clock.svg";
constexpr const char *clockMarkDescription = "Tessel Calendar";
} // namespace

MenuBarClock &MenuBarClock::shared()
{
    // Never deleted, so no destructor with its timers runs during static destruction, when the
    // application object may already be gone.
    static MenuBarClock *instance = new MenuBarClock;
    return *instance;
}

MenuBarClock::MenuBarClock(QObject *parent) : MenuBarClock(CalendarFeed::shared(), parent) {}

// The format is loaded here and again only in `reload`, unlike mode, layout and the pill switch,
// which a render reads from the settings itself. A newly stored format therefore stays unseen
// until `reload`.
MenuBarClock::MenuBarClock(CalendarFeed &feed, QObject *parent)
    : QObject(parent), m_feed(&feed), m_format(ClockFormat::load())
{
    // Single shot because the wait differs from one change to the next: `arm` works it out again
    // after the tick's render.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        render(false, Clock::now());
        arm();
    });
    m_titleTimer.setInterval(titleIntervalMs);
    // No `arm` here: this render leaves the one-shot timer's schedule as it is.
    connect(&m_titleTimer, &QTimer::timeout, this, [this] { render(false, Clock::now()); });
    // The meeting counted down to comes and goes with the feed, not with the minute.
    connect(&feed, &CalendarFeed::eventsChanged, this, &MenuBarClock::feedChanged);
    connect(&feed, &CalendarFeed::signInChanged, this, &MenuBarClock::feedChanged);
}

void MenuBarClock::feedChanged()
{
    // Null before the first attach and again once the button has been destroyed, as `m_button` is
    // a `QPointer`.
    if (!m_button) return;
    render(false, Clock::now());
    arm();
}

void MenuBarClock::prepareInBackground()
{
    LocaleDates::prepareInBackground(
        {QString::fromLatin1(StackedClock::timeSkeleton), QString::fromLatin1(StackedClock::dateSkeleton)});
}

QString MenuBarClock::mode()
{
    const QString stored = Defaults::standard().stringOr(QString::fromLatin1(modeKey), QString());
    if (stored == QLatin1String("date") || stored == QLatin1String("mark")) return stored;
    return QStringLiteral("clock");
}

QString MenuBarClock::layout()
{
    return Defaults::standard().stringOr(QString::fromLatin1(layoutKey), QString()) == QLatin1String("line")
               ? QStringLiteral("line")
               : QStringLiteral("stacked");
}

bool MenuBarClock::pillOn()
{
    return Defaults::standard().boolOr(QString::fromLatin1(pillKey), true);
}

void MenuBarClock::attach(QSystemTrayIcon *tray)
{
    if (!tray) return;
    attach(new TrayStatusButton(tray));
}

void MenuBarClock::attach(StatusButton *button)
{
    m_button = button;
    // The first face goes up at once; its claim on the clock reaches the disk and the bus a turn later.
    m_claimSoon = true;
    // Forced, because the key kept from an earlier button could equal the new one and leave this
    // button without a face.
    render(true, Clock::now());
    // The flag covers that single render; later ones publish the claim directly.
    m_claimSoon = false;
    arm();
    // Attaching a second button must not register a second watch, which would double the forced
    // redraws.
    if (!m_watching) {
        m_watching = true;
        ClockHandoff::watch(this, [this] { render(true, Clock::now()); });
    }
    // What Brimwell shows is asked afresh; the face is redrawn if the answer differs from the kept one.
    BrimwellState::shared().refresh();
}

ClockFace MenuBarClock::readFace(const QDateTime &now) const
{
    ClockFace face;
    face.now = now;
    face.zone = QTimeZone::systemTimeZone();
    face.mode = mode();
    // The kept answer: a redraw never waits for the session bus or Brimwell's file.
    const bool dateRepeatsBrimwell =
        face.mode == QLatin1String("date") && BrimwellState::shared().showsClock();
    // `shown` may differ from `mode`: with "date" chosen while Brimwell shows a clock, the mark is
    // drawn. Drawing goes by `shown`, the claim on the clock by `mode`.
    face.shown = dateRepeatsBrimwell ? QStringLiteral("mark") : face.mode;
    face.layout = layout();
    // Filled in whatever the mode. It is part of the change key, so the date tile and the mark are
    // also redrawn when this text changes.
    face.time = m_format.plainText(now, face.zone);
    if (pillOn() && m_feed) face.meeting = MeetingPill::due(m_feed->events(), now);
    // The minutes are worked out once and passed on, so that label, pill and spoken text agree.
    // Without a meeting `meetingLabel` stays empty, and style and tint, which it carries, drop out
    // of the key.
    if (face.meeting) {
        face.minutes = MeetingPill::minutes(*face.meeting, now);
        face.style = MeetingPill::style();
        face.tint = MeetingPill::tint();
        face.meetingLabel = MeetingPill::label(*face.meeting, face.minutes, face.style, face.tint);
    }
    face.when = LocaleDates::fullDateShortTime(now, face.zone);
    face.spoken = QStringLiteral("Tessel Calendar, ") + face.when;
    if (face.meeting)
        face.spoken += QStringLiteral(", next: ") + MeetingPill::spoken(*face.meeting, face.minutes);
    return face;
}

void MenuBarClock::render(bool force, const QDateTime &now)
{
    if (!m_button) return;
    const ClockFace face = readFace(now);
    // Comes before the key check, so the claim is published even when nothing needs drawing.
    if (m_claimSoon)
        ClockHandoff::publishSoon(face.mode == QLatin1String("clock"));
    else
        ClockHandoff::publish(face.mode == QLatin1String("clock"), false);

    const bool square = m_button->square();
    // The appearance name is in the key because the label colour depends on it, and "square"
    // because a host may change the icon's shape while the texts stay the same.
    QStringList keyParts{face.shown, face.layout, face.time, face.meetingLabel, Appearance::shared().name()};
    if (square) keyParts.append(QStringLiteral("square"));
    const QString key = keyParts.join(QLatin1Char('|'));
    if (!force && key == m_lastKey) return;
    // Set on forced renders too, so that the next unforced one compares with what was last drawn.
    m_lastKey = key;

    const QString label = labelText(face);
    // The guide is the label with its digits set to 0, so it stays the same while a countdown
    // keeps its digit count: "in 12 min" and "in 11 min" both give "in 00 min". `isDigit` also
    // accepts decimal digits of other scripts, which become a Latin 0 as well.
    QString guide = label;
    for (QChar &c : guide)
        if (c.isDigit()) c = QLatin1Char('0');
    m_button->setLabel(label, guide);
    if (square) {
        // The square cannot hold the meeting's title: the tool tip carries it.
        m_button->setSquareImages(SquareFace::images(face, m_format));
        m_button->setAccessibleText(face.spoken);
        m_button->setToolTip(face.meeting ? face.when + QStringLiteral("\nNext: ") +
                                                MeetingPill::spoken(*face.meeting, face.minutes)
                                          : face.when);
        // Counted before the signal, so a slot on `drawn` reads the new count and key.
        ++m_draws;
        emit drawn();
        return;
    }

    const double size = BarFont::pointSize();
    std::optional<QImage> pill;
    if (face.meeting) pill = MeetingPill::image(face, size);

    QImage image;
    if (face.shown == QLatin1String("clock") && face.layout == QLatin1String("stacked")) {
        image = StackedClock::image(face, pill);
    } else if (face.shown == QLatin1String("clock")) {
        // The one-line clock has no picture of its own: the formatted text already contains the
        // pill.
        image = compose(QImage(), m_format.attributed(now, face.zone, pill));
    } else {
        const QImage lead =
            face.shown == QLatin1String("mark") ? markImage(size) : DateTile::image(now, face.zone, size);
        image = compose(lead, pill ? m_format.attributedPillOnly(*pill) : BarText());
    }

    m_button->setImage(image);
    m_button->setAccessibleText(face.spoken);
    m_button->setToolTip(face.when);
    ++m_draws;
    emit drawn();
}

QString MenuBarClock::labelText(const ClockFace &face)
{
    QStringList parts;
    if (face.shown == QLatin1String("clock") && face.layout == QLatin1String("line")) {
        parts.append(face.time);
    } else if (face.shown == QLatin1String("clock")) {
        const StackedClock::Lines lines = StackedClock::lines(face.now, face.zone);
        parts.append(lines.time + QLatin1Char(' ') + lines.date);
    }
    if (face.meeting) {
        // A 23-character title such as "Quarterly budget review" becomes "Quarterly budget re…",
        // 19 characters and the ellipsis. Minutes are rounded up, so 30 seconds before the start
        // still reads "in 1 min"; 0 and negative values read "now".
        const QString title = MeetingPill::shortened(
            face.meeting->title.isEmpty() ? QStringLiteral("Meeting") : face.meeting->title, labelTitleChars);
        parts.append(title + (face.minutes < 1 ? QStringLiteral(" now")
                                               : QStringLiteral(" in %1 min").arg(face.minutes)));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

void MenuBarClock::reload()
{
    m_format = ClockFormat::load();
    render(true, Clock::now());
    // The new format may show seconds where the old one did not, so the period has to be chosen
    // again.
    arm();
}

void MenuBarClock::startTitleTimer()
{
    m_titleTimer.start();
}

void MenuBarClock::handBack()
{
    ClockHandoff::handBack();
}

void MenuBarClock::arm()
{
    m_timer.stop();
    m_period = m_format.showsSeconds() && mode() == QLatin1String("clock") ? 1 : 60;
    const qint64 periodMs = qint64(m_period) * 1000;
    const qint64 nowMs = Clock::nowMs();
    // Rounds down to the current period and adds one: at 125300 ms with a 60000 ms period, 2 + 1
    // periods give 180000, plus the slack 180050, a wait of 54750 ms. Exactly on a boundary it
    // takes the following one, so the wait is never zero.
    qint64 fireMs = periodMs * (nowMs / periodMs + 1) + clockSlackMs;
    // The pill may change between two boundaries, for a meeting that starts off the minute.
    if (pillOn() && m_feed)
        if (const std::optional<QDateTime> pill =
                MeetingPill::nextChange(m_feed->events(), QDateTime::fromMSecsSinceEpoch(nowMs)))
            fireMs = std::min(fireMs, pill->toMSecsSinceEpoch() + clockSlackMs);
    // At most one period plus the slack, 60050 ms, so the cast to `int` cannot overflow.
    m_timer.start(int(fireMs - nowMs));
}

QImage MenuBarClock::markImage(double pointSize)
{
    // Whole points, a little larger than the text: a size of 13 gives a 16-point square.
    const int side = int(std::round(pointSize + 3));
    QImage mark = BarFont::canvas(QSizeF(side, side));
    QSvgRenderer symbol(QString::fromLatin1(clockMarkResource));
    // A null image makes `compose` draw no picture.
    if (!symbol.isValid()) return QImage();
    mark.setText(QStringLiteral("Description"), QString::fromLatin1(clockMarkDescription));
    QPainter painter(&mark);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    symbol.render(&painter, QRectF(0, 0, side, side));
    // Tint: keep the symbol's coverage, take the label colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, side, side), Appearance::shared().labelColor());
    return mark;
}

QImage MenuBarClock::compose(const QImage &image, const BarText &title)
{
    const QSizeF imageSize = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    const QSizeF titleSize = title.size();
    QImage face = BarFont::canvas(QSizeF(imageSize.width() + titleSize.width(), clockFaceHeight));
    // The new canvas starts without the picture's metadata, so the description is carried over by
    // hand.
    if (!image.isNull())
        face.setText(QStringLiteral("Description"), image.text(QStringLiteral("Description")));
    QPainter painter(&face);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // Centred vertically: a picture 16 points high starts at (22 - 16) / 2 = 3.
    if (!image.isNull())
        painter.drawImage(QRectF(QPointF(0, (clockFaceHeight - imageSize.height()) / 2), imageSize), image);
    title.draw(painter, QPointF(imageSize.width(), (clockFaceHeight - titleSize.height()) / 2));
    return face;
}

bool MenuBarClock::barShot(bool dark, bool pill, const QString &mode, const QString &path)
{
    return barShot(dark, pill, mode, 12, path);
}

bool MenuBarClock::barShot(bool dark, bool pill, const QString &mode, double minutesOut, const QString &path)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime date(QDate(2026, 11, 28), QTime(19, 5), zone);
    if (!date.isValid()) return false;
    // Both scopes are named so that they last until the function returns. They come before the
    // font size and the images, which are then made under the requested appearance and ratio.
    const Appearance::Scope appearance(dark);
    const BarFont::RatioScope ratio(4);
    const double size = BarFont::pointSize();

    std::optional<QImage> pillImage;
    if (pill) {
        // With `minutesOut` at 12 the fixture starts at 19:17; its end is fixed at 19:47, 2520
        // seconds after the pictured time. Fractions work: 0.5 gives 30000 ms. The pill is
        // requested directly, without asking `due` whether the meeting is in its window.
        const DayEvent fixture{QStringLiteral("t"),
                               QStringLiteral("TEST: Design review"),
                               date.addMSecs(qint64(std::llround(minutesOut * 60 * 1000))),
                               date.addSecs(2520),
                               false,
                               QString(),
                               QString(),
                               std::nullopt,
                               QStringLiteral("online")};
        pillImage = MeetingPill::image(fixture, date, size);
    }

    BarText content;
    // These names are not the stored modes: here "clock" means the one-line clock, and anything
    // other than "stacked" and "clock" gives the date tile.
    if (mode == QLatin1String("stacked")) {
        const QImage stacked = StackedClock::image(date, zone, pillImage);
        content.appendImage(stacked, QRectF(QPointF(0, 0), stacked.deviceIndependentSize()));
    } else if (mode == QLatin1String("clock")) {
        content = ClockFormat::tamselDefault().attributed(date, zone, pillImage);
    } else {
        const QImage tile = DateTile::image(date, zone, size);
        content.appendImage(tile, QRectF(QPointF(0, 0), tile.deviceIndependentSize()));
        if (pillImage) {
            const BarText rest = ClockFormat().attributedPillOnly(*pillImage);
            for (const BarRun &run : rest.runs()) {
                if (run.isImage())
                    content.appendImage(run.image, run.bounds);
                else
                    content.appendBareText(run.text);
            }
        }
    }

    constexpr double margin = 16;
    constexpr double barHeight = 24;
    const QSizeF contentSize = content.size();
    QImage canvas = BarFont::canvas(QSizeF(contentSize.width() + 2 * margin, barHeight));
    canvas.fill(dark ? QColor::fromRgbF(0.16f, 0.16f, 0.16f) : QColor::fromRgbF(0.95f, 0.93f, 0.90f));
    {
        // The block ends the painter before the canvas is encoded below.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        content.draw(painter, QPointF(margin, (barHeight - contentSize.height()) / 2));
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // The folder is the caller's to make: a path into none writes nothing.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) return false;
    // The PNG is encoded in memory first, so a failed encoding never reaches the file at `path`.
    // The result is true only when both encoding and writing succeed.
    return canvas.save(&png, "PNG") && FileSave::replace(path, png.data()).ok();
}

} // namespace tessel::menubar
