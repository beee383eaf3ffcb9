#pragma once

#include <QDateTime>
#include <QWidget>

class QAbstractButton;

namespace tessel::calendar {

class HomeState;

// The portrait layout's header row: the title (the shown month in ink and its year in the accent
// colour: the month grid's month, or the focused day's over the day strip; or the year view's span of
// years) as a button that brings the month grid back to the focused month; then, at the trailing end,
// "Offline" while the store has no network, the invitations button while anything waits (the tray, or a
// warning in the now colour when an account needs a sign-in, with the count on a badge), and the today button
// (today's day of the month on a disc). Padded 20 points at the sides and 8 at the top. Owned by the portrait
// layout; main thread.
class PortraitHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sidePadding = 20;
    static constexpr int topPadding = 8;
    static constexpr int titleSize = 36;
    static constexpr int buttonFrame = 44;
    static constexpr int todayDisc = 40;

    explicit PortraitHeader(HomeState &state, QWidget *parent = nullptr);

    // The title's two runs, as shown, and its plain text ("March 2026", or "2026 to 2027").
    [[nodiscard]] QString firstRun() const;
    [[nodiscard]] QString secondRun() const;
    [[nodiscard]] QString titleText() const;
    // The year view's span for the twelve months from `today`'s month: one year, or two joined by " to ".
    [[nodiscard]] static QString yearSpan(const QDate &today);

    [[nodiscard]] QAbstractButton *titleButton() const { return m_title; }
    [[nodiscard]] QWidget *offlineMark() const { return m_offline; }
    [[nodiscard]] QAbstractButton *invitesButton() const { return m_invites; }
    [[nodiscard]] QAbstractButton *todayButton() const { return m_today; }

    [[nodiscard]] QSize sizeHint() const override;

private:
    void follow();
    // A day of the month the title names.
    [[nodiscard]] QDateTime titleMonth() const;

    HomeState &m_state;
    QAbstractButton *m_title;
    QWidget *m_offline;
    QAbstractButton *m_invites;
    QAbstractButton *m_today;
};

} // namespace tessel::calendar
