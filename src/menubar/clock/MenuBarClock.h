#pragma once

#include "menubar/clock/BarText.h"
#include "menubar/clock/ClockFormat.h"
#include "menubar/clock/StatusButton.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QSystemTrayIcon;

namespace tessel::menubar {

class CalendarFeed;
struct ClockFace;

// What the tray item shows: the stacked or one-line clock, today's date tile, or the product mark,
// each with the next meeting's countdown pill beside it in its window. The shared instance is made on
// first use and kept for the process; the application delegate attaches it to the tray icon, renders
// it unforced every 15 seconds (`startTitleTimer`) and hands the clock back at quit (`handBack`).
// Between those it keeps itself current with a one-shot timer just after each minute, or each second
// when the clock shows seconds, or just after the pill's next change when that comes sooner, and at once
// whenever the feed's sign-in state or events change (a meeting read, or one no longer shown). A render
// draws only when what it would show has changed (the change key), unless forced. Where the host gives
// the icon a square, it draws the square face (`SquareFace`) instead of the wide one, and the full text
// goes to the tool tip; hosts that show a label get the face as text. Main thread.
class MenuBarClock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastKey READ lastKey NOTIFY drawn)
public:
    static constexpr const char *modeKey = "menubar.icon";
    static constexpr const char *layoutKey = "menubar.layout";
    static constexpr const char *pillKey = "menuBarShowsNext";
    static constexpr int titleIntervalMs = 15000;

    static MenuBarClock &shared();
    // Has the locale's date formats the clock writes made on a worker thread (started once the
    // application object exists), so that the first face does not wait for them.
    static void prepareInBackground();
    // A clock of its own (tests), over the shared feed or `feed`; the application uses `shared()`.
    explicit MenuBarClock(QObject *parent = nullptr);
    explicit MenuBarClock(CalendarFeed &feed, QObject *parent = nullptr);

    // "clock", "date" or "mark"; "clock" for anything else.
    [[nodiscard]] static QString mode();
    // "line" or "stacked"; "stacked" for anything but "line".
    [[nodiscard]] static QString layout();
    // Whether the pill shows; true unless a boolean false is stored.
    [[nodiscard]] static bool pillOn();

    // Draws into the tray icon from now on: renders at once (forced), arms the timer and redraws
    // (forced) whenever Brimwell starts, quits or announces a change.
    void attach(QSystemTrayIcon *tray);
    // The same with any button; the clock does not own it and stops drawing when it goes.
    void attach(StatusButton *button);
    void render(bool force, const QDateTime &now);
    // Reads the format again, renders with force and re-arms the timer.
    void reload();
    // The delegate's title timer: an unforced render every 15 seconds.
    void startTitleTimer();
    // At quit: this application gives the clock up, announced even when it was already given up.
    static void handBack();

    // Writes the tray item as it looks at 19:05 on 28 November 2026 (local time) to a PNG, on a light
    // or dark bar, four pixels per point: "stacked", "clock" (always the built-in format) or the date
    // tile, with the pill of a fixture meeting `minutesOut` minutes away when `pill` is set.
    static bool barShot(bool dark, bool pill, const QString &mode, double minutesOut, const QString &path);
    static bool barShot(bool dark, bool pill, const QString &mode, const QString &path);

    [[nodiscard]] QString lastKey() const { return m_lastKey; }
    [[nodiscard]] int drawCount() const { return m_draws; }
    // The armed timer's period in seconds (1 or 60); 0 before the first arming.
    [[nodiscard]] int armedPeriod() const { return m_period; }
    [[nodiscard]] bool timerActive() const { return m_timer.isActive(); }
    [[nodiscard]] ClockFormat format() const { return m_format; }

    // The face as one line of text, for hosts that show a label beside the icon: the clock's text in
    // the clock mode (the one-line format's text, or the stacked clock's time and date), then the meeting's
    // title (at most 20 characters) and its countdown, joined by a middle dot; empty for the date tile and
    // the mark without a meeting.
    [[nodiscard]] static QString labelText(const ClockFace &face);
    static constexpr int labelTitleChars = 20;

    // The product mark: the bundled "calendar.badge.clock" symbol in the label colour.
    [[nodiscard]] static QImage markImage(double pointSize);
    // An image and a line beside it, as one face 22 points high.
    [[nodiscard]] static QImage compose(const QImage &image, const BarText &title);

signals:
    void drawn();

private:
    void arm();
    // Renders what the feed holds now and times the next change from it (attached only).
    void feedChanged();
    // Everything a render at `now` shows, read once from the settings, the feed and the handoff.
    [[nodiscard]] ClockFace readFace(const QDateTime &now) const;

    // The meetings counted down to: the feed's events, which it holds only in a state that shows them.
    QPointer<CalendarFeed> m_feed;
    QPointer<StatusButton> m_button;
    QTimer m_timer;
    QTimer m_titleTimer;
    QString m_lastKey;
    ClockFormat m_format;
    int m_draws = 0;
    int m_period = 0;
    bool m_watching = false;
    bool m_claimSoon = false; // while attach draws the first face
};

} // namespace tessel::menubar
