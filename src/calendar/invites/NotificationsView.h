#pragma once

#include "calendar/invites/Invite.h"
#include "calendar/invites/RSVP.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace tessel::calendar {

class InviteRow;
class InviteSheet;
class InviteStore;
class UndoToast;

// The invitations panel: the accounts that need a reconnect (each with Reconnect, which opens the
// web service's reconnect page in the browser and waits for its return), then the open invitations
// with their answer buttons, or the state shown in their place (loading, signed out, "All caught up",
// "Pull to refresh"). A header carries "Notifications", Close (and Escape) and the answer-all menu,
// which answers every open invitation after a confirmation. Rows open the invitation's sheet. The undo
// toast sits at the foot; the shell lays its notice toast over the panel, above `footHeight`.
//
// It keeps only view state (the sheet shown, the answer waiting for confirmation, the reconnect in
// flight); everything else is the store's, which outlives the panel with its held answers. Each
// appearance counts "inbox.open" and loads; Ctrl+R and a touchpad or touch pull past the top load
// again; Ctrl+Z takes back the held answers (in a window with a menu bar, through its Edit menu's Undo,
// which reaches the panel's `undo`). Main thread.
class NotificationsView : public QWidget
{
    Q_OBJECT
public:
    enum class Content { loading, signedOut, list, caughtUp, pullToRefresh };

    static constexpr const char *title = "Notifications";
    static constexpr const char *closeTitle = "Close";
    static constexpr const char *menuTitle = "Answer all invitations";
    static constexpr const char *accountsTitle = "Accounts";
    static constexpr const char *reconnectTitle = "Reconnect";
    static constexpr const char *problemLine = "Sign in again to keep this calendar current.";
    static constexpr const char *signedOutTitle = "Answer invitations here";
    static constexpr const char *caughtUpTitle = "All caught up";
    static constexpr const char *caughtUpBody = "Invitations awaiting your answer appear here.";
    static constexpr const char *pullTitle = "Pull to refresh";
    // No browser took the reconnect page: said as the account sign-in says it.
    static constexpr const char *notOpenedSentence = "Could not open your browser. Try Reconnect again.";
    static constexpr int maxColumnWidth = 560;
    // As a sheet it asks for room for the whole column and a few invitations; its host bounds that.
    static constexpr int sheetHeight = 640;
    static constexpr int menuWidth = 320;
    static constexpr int pullDistance = 64; // pixels pulled past the top that load again

    explicit NotificationsView(InviteStore *store, QWidget *parent = nullptr);
    ~NotificationsView() override;

    // "Sign in to any Kestrano app on this computer and your invitations appear here, ready to answer."
    [[nodiscard]] static QString signedOutBody();
    // "Accept 3 invitations?", "Reply maybe to 1 invitation?", "Answer 2 invitations?" (no answer).
    [[nodiscard]] static QString confirmationTitle(std::optional<RSVP> answer, int count);
    // "Accept All", "Decline All", "Reply Maybe to All".
    [[nodiscard]] static QString confirmationButton(RSVP answer);

    [[nodiscard]] QSize sizeHint() const override;

    [[nodiscard]] Content content() const { return m_content; }
    // The section label's text as given ("Invitations (3)"); empty when no list shows.
    [[nodiscard]] QString sectionText() const { return m_sectionText; }
    [[nodiscard]] QList<InviteRow *> rows() const;
    [[nodiscard]] QList<QAbstractButton *> reconnectButtons() const;
    // The hairlines of the accounts card, in order.
    [[nodiscard]] int accountHairlines() const { return m_hairlines; }
    [[nodiscard]] QToolButton *answerAllButton() const { return m_menuButton; }
    [[nodiscard]] QAbstractButton *closeButton() const;
    [[nodiscard]] bool answerAllEnabled() const;
    [[nodiscard]] UndoToast *undoToast() const { return m_toast; }
    [[nodiscard]] std::optional<RSVP> confirmAll() const { return m_confirmAll; }
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }
    [[nodiscard]] InviteSheet *openedSheet() const { return m_sheet; }
    [[nodiscard]] bool reconnecting() const { return m_reconnecting; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

    // The height the panel's own toasts take at its foot now (0 while none shows).
    [[nodiscard]] int footHeight() const { return m_footHeight; }
    // Asks to confirm one answer for all open invitations that can be answered here.
    void askAnswerAll(RSVP answer);
    // Opens an invitation's sheet (a row's tap).
    void openSheet(const Invite &invite);
    // Starts the reconnect flow; nothing while one runs.
    void reconnect();
    // Loads the store again (pull to refresh, Ctrl+R).
    void refresh();

public slots:
    // Takes back the held answers, when there are any.
    void undo();

signals:
    void closeRequested();
    // A sentence for the shell's notice (the reconnect's outcome or failure), with no undo.
    void notice(const QString &text);
    void contentRebuilt();
    void reconnectEnded();
    // The foot's toasts took another height.
    void footChanged(int height);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *problemsCard(QWidget *parent);
    QWidget *contentWidget(QWidget *parent);
    void placeToasts();
    void endReconnect();
    void awaitReconnectReturn();
    void pull(int delta);
    [[nodiscard]] int replyCount() const;

    QPointer<InviteStore> m_store;
    QWidget *m_header = nullptr;
    QToolButton *m_menuButton = nullptr;
    QAbstractButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_toasts = nullptr;
    QVBoxLayout *m_toastStack = nullptr;
    UndoToast *m_toast = nullptr;
    Content m_content = Content::loading;
    QString m_sectionText;
    int m_hairlines = 0;
    std::optional<RSVP> m_confirmAll;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QDialog> m_sheetDialog;
    QPointer<InviteSheet> m_sheet;
    bool m_reconnecting = false;
    quint64 m_reconnectAttempt = 0; // the flow a late answer from the browser's launcher belongs to
    int m_pull = 0;
    int m_footHeight = 0;
    QShortcut *m_undoKey = nullptr;
    bool m_rebuildQueued = false;
};

} // namespace tessel::calendar
