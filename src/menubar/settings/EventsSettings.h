#pragma once

#include "menubar/settings/PageContent.h"

#include <QWidget>

namespace tessel::menubar {

// The settings window's Events page: four switches on what the calendar window shows of the person's
// events and whether the assistant may complete their addresses. Each switch writes its Boolean key
// at once and does nothing else; the calendar store and the assistant read the keys themselves.
// Built by the settings root each time its tab is shown. Main thread.
class EventsSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr bool showDeclinedDefault = false;
    static constexpr bool combineDefault = true;
    static constexpr bool workingDefault = false;
    static constexpr bool addressesDefault = true;

    explicit EventsSettings(QWidget *parent = nullptr);

private:
    void rebuild();

    PageContent m_page;
};

} // namespace tessel::menubar
