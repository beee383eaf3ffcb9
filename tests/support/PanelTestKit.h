#pragma once

#include "menubar/alerts/AlertController.h"
#include "menubar/feed/DayEvent.h"
#include "menubar/kit/JoinOpener.h"
#include "support/ClockWorld.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTest>

// What the panel's card and view tests share: the start of each test, a time in the pinned clock
// world, a timed or all-day event on the "Work" calendar, and a left click on a button's middle.
namespace tessel::test {

// Before each panel test: the English (US) locale, no application taking "zoommtg" links and no
// meeting joined yet.
inline void resetPanelTest()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    menubar::AlertController::zoomLookup() = [] { return false; };
    menubar::JoinOpener::forgetJoins();
}

inline QDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return clockWorldAt(y, mo, d, h, mi);
}

inline menubar::DayEvent ev(const QString &id, const QDateTime &start, const QDateTime &end,
                            bool allDay = false)
{
    return menubar::DayEvent{
        id, id, start, end, allDay, QStringLiteral("Work"), QStringLiteral("#336699"), std::nullopt, {}};
}

inline void click(QAbstractButton *button)
{
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace tessel::test
