#pragma once

#include "calendar/access/AccessView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tessel {
class FeedbackSheetItemPresenter;
}

namespace tessel::calendar {

class CalendarStore;
class SettingsColumn;
class WeatherStore;

// The calendar window's settings sheet: a bar with "Done" (the sheet's own way to close) over a
// navigation stack whose root is the column of settings cards (`SettingsColumn`). "Calendars shown"
// and "See your use" push the calendars page and the Your use page, with a back button to Settings;
// the access previews and the weather primer open as sheets over this one (a cover over the window
// where it has no sheet host),
// and the feedback rows set the intent of the feedback composer's sheet (`feedbackIntent`), which
// opens over this one once the hub has its snapshot. The window's shared notice shows at its foot.
// Everything it shows is read from where it is kept; the sheet keeps only where it is. Main thread.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int preferredWidth = 600;
    static constexpr int preferredHeight = 900;

    // `weather` null: the shared weather store.
    SettingsView(CalendarStore &store, std::function<void()> dismiss, WeatherStore *weather = nullptr,
                 QWidget *parent = nullptr);

    [[nodiscard]] SettingsColumn *column() const { return m_column; }
    // The page on top of the stack (the column at the root).
    [[nodiscard]] QWidget *currentPage() const;
    [[nodiscard]] int depth() const;
    // Back to the page below; nothing at the root.
    void back();
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    [[nodiscard]] QPushButton *backButton() const { return m_back; }
    // The access screen previewed now, and the weather primer shown now; null when none.
    [[nodiscard]] AccessView *previewing() const { return m_previewing; }
    [[nodiscard]] QWidget *weatherPrimer() const { return m_primer; }
    // The feedback composer's sheet: the intent a row asked for, and the sheet shown for it.
    [[nodiscard]] FeedbackSheetItemPresenter *feedbackIntent() const { return m_feedbackIntent; }

    [[nodiscard]] QSize sizeHint() const override { return {preferredWidth, preferredHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void push(QWidget *page, const QString &title);
    void preview(AccessView::State state);
    void showPrimer();
    // Shows `content` over the sheet and hands `takeClose` what closes it again.
    void overSheet(QWidget *content, const std::function<void(std::function<void()>)> &takeClose);

    CalendarStore &m_store;
    std::function<void()> m_dismiss;
    QStackedWidget *m_stack = nullptr;
    SettingsColumn *m_column = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_done = nullptr;
    QPointer<AccessView> m_previewing;
    QPointer<QWidget> m_primer;
    FeedbackSheetItemPresenter *m_feedbackIntent = nullptr;
};

} // namespace tessel::calendar
