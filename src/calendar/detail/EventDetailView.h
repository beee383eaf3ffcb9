#pragma once

#include "calendar/detail/EventDetailModel.h"
#include "calendar/detail/EventPlaceMap.h"
#include "calendar/menus/CMItem.h"
#include "calendar/model/Occurrence.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tessel::calendar {

class CalendarStore;
class CloudFill;
class EventCardContent;
class InviteStore;
class NoticeToast;
class SheetHost;
class TesselMenu;
struct EventCardPreview;

// The card of one occurrence and everything that can be done with it. The full form (the home view
// opens it as a sheet) scrolls a column at most 560 wide under a "Done" bar; the compact form (the
// week and day grid's popover) is 352 wide and as tall as its content up to the screen's limit. Both
// end in the answer bar of an invitation (the answer buttons when it can be answered here, else the
// hand-over to the desktop's calendar application), or the bar of an optional event, whose decision
// counts "optional.add" or "optional.pass" outside a dry run, and show the shared notice 76 points up
// while a bar shows. From the card the user answers, hides,
// reschedules, duplicates, shares and saves a template. Owned by whoever shows it; main thread.
class EventDetailView : public QWidget
{
    Q_OBJECT
public:
    // Where the card reads and writes; anything left empty uses the shared one (no store: no calendar
    // event is looked up and nothing reloads).
    struct Setup
    {
        CalendarStore *store = nullptr;
        InviteStore *invites = nullptr;
        const CloudFill *cloud = nullptr;
    };

    static constexpr int compactWidth = 352;
    static constexpr int toastLift = 76;
    static constexpr int moreMenuWidth = 260;
    static constexpr const char *doneTitle = "Done";
    static constexpr const char *hideMessage =
        "It stays in its calendar and on your other devices. Settings lists it under Hidden events.";
    static constexpr const char *templateSaved = "Template saved: ";
    static constexpr const char *templateListed = ". It is listed when you add an event.";

    // `preview` stands for card data given instead of calendar data.
    explicit EventDetailView(const Occurrence &occurrence, const EventCardPreview *preview = nullptr,
                             bool compact = false, QWidget *parent = nullptr);
    EventDetailView(const Setup &setup, const Occurrence &occurrence,
                    const EventCardPreview *preview = nullptr, bool compact = false,
                    QWidget *parent = nullptr);
    ~EventDetailView() override;

    [[nodiscard]] const Occurrence &occurrence() const { return m_model.occurrence(); }
    [[nodiscard]] bool compact() const { return m_model.compact(); }
    [[nodiscard]] EventDetailModel &model() { return m_model; }
    [[nodiscard]] const EventDetailModel &model() const { return m_model; }

    // What closes the card; by default its window closes.
    void setDismiss(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }
    void dismiss();

    // The parts on screen now.
    [[nodiscard]] EventCardContent *content() const { return m_content; }
    [[nodiscard]] QWidget *bottomBar() const { return m_bar; }
    [[nodiscard]] TesselMenu *moreMenu() const { return m_more; }
    [[nodiscard]] NoticeToast *toast() const { return m_toast; }
    // The place's map, kept for the card's life so that it looks its place up once; null without a
    // real place.
    [[nodiscard]] EventPlaceMap *placeMap() const;
    [[nodiscard]] QMessageBox *hideConfirmation() const { return m_confirm; }
    // The sheet the card shows now (reschedule, duplicate, share, another copy); null when none.
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }
    // The More menu's sections as they stand.
    [[nodiscard]] QList<CMItem::Section> moreSections();
    // The invitation loads this card started.
    [[nodiscard]] int loadsStarted() const { return m_loads; }

    // The More menu's actions and the card's own.
    void reschedule();
    void duplicate();
    void createTemplate();
    void share();
    void showZones();
    void confirmHide();
    // Hides the event on this computer (not the card: QWidget::hide stays the widget's own).
    void hideOnThisComputer();
    void openCopy(const CardCopy &copy);
    void answer(RSVP rsvp);
    // The found-address row's use and undo, written through the card's calendar store.
    void useAddress(const std::optional<AddressSuggest::Suggestion> &suggestion);
    void undoAddress();
    // The title of the hide confirmation: "Hide “Standup” on this computer?".
    [[nodiscard]] QString hideTitle() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appear();
    void applyGround();
    void watchWindow();
    void rebuild();
    void scheduleRebuild();
    void placeBar();
    void fitCompact();
    // The sheet host of this card's window; for a card in a popup, that of the window it opened from.
    [[nodiscard]] SheetHost *sheetHost() const;
    // Shows a sheet on the sheet host (`dismiss` is what Escape and Ctrl+W run there), else in a
    // window-modal dialog.
    void present(QWidget *sheet, std::function<void()> dismiss = {});
    void closeSheet();
    void reload();
    [[nodiscard]] QWidget *makeMoreMenu(QWidget *parent);
    [[nodiscard]] QWidget *placeMapIn(QWidget *parent, const QString &place);

    Setup m_setup;
    EventDetailModel m_model;
    std::function<void()> m_dismiss;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    EventCardContent *m_content = nullptr;
    QWidget *m_bar = nullptr;
    TesselMenu *m_more = nullptr;
    QPointer<EventPlaceMap> m_map;
    QPointer<QWidget> m_watched;
    NoticeToast *m_toast = nullptr;
    QPointer<QMessageBox> m_confirm;
    QPointer<QWidget> m_sheet;
    bool m_sheetOnWindow = false;
    bool m_rebuildQueued = false;
    std::optional<bool> m_groundDark;
    int m_loads = 0;
};

} // namespace tessel::calendar
