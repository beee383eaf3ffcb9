#pragma once

#include "calendar/store/CalendarStore.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tessel::calendar {

class ChromeButton;
class ChromeText;
class SheetHost;

// The list behind the window's left-out line, as a sheet: "Calendar Files Not Shown Whole" over one
// entry per file, its path and why ("Not shown: it is larger than 64 MB", "Shown in part: a repeating
// event in it has more starts than the calendar works out; …"), with "Done". It follows the store's
// list while it shows and closes itself when the list empties. Escape, a click behind it or Done close
// it. Made by the calendar window on request and dropped when it closes; main thread.
class LeftOutSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *title = "Calendar Files Not Shown Whole";
    static constexpr int sheetWidth = 520;

    LeftOutSheet(const CalendarStore &store, QWidget *parent = nullptr);

    // Shows the sheet on `host`; null without a host.
    static LeftOutSheet *present(SheetHost *host, const CalendarStore &store);

    // One entry's second line for `file`.
    [[nodiscard]] static QString why(const CalendarStore::LeftOut &file);
    // The entries shown now, "path\nwhy" each.
    [[nodiscard]] QStringList entries() const;
    [[nodiscard]] ChromeButton *doneButton() const { return m_done; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void dismiss();

    const CalendarStore &m_store;
    ChromeButton *m_done;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QStringList m_entries;
};

} // namespace tessel::calendar
