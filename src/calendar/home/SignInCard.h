#pragma once

#include "calendar/invites/SyncProblem.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class HomeButton;

// The warning card over the narrow layouts when calendar accounts need a new sign-in: it names them,
// offers "Show Errors" and can be dismissed. A dismissal holds for the set of accounts shown (kept
// under "signin.dismissed" as their names sorted and joined by ","), so another set brings the card
// back; when the list empties while the card is held, the dismissal is forgotten. Hidden, it takes no
// room. Its buttons share a row under the message; in its compact form, which the portrait layout asks
// for when a short window would leave today's list too little room, they stand beside the message
// instead. Held by the portrait layout; main thread.
class SignInCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *dismissedKey = "signin.dismissed";
    static constexpr int spacing = 10;
    static constexpr int messageSpacing = 12;
    static constexpr int textSpacing = 3;
    static constexpr int pad = 14;
    static constexpr int outerPadX = 16;
    static constexpr int outerPadY = 6;
    static constexpr int namesLines = 2;

    SignInCard(const QList<SyncProblem> &problems, std::function<void()> onShow, QWidget *parent = nullptr);

    // The store's new list; an emptied list forgets the dismissal.
    void setProblems(const QList<SyncProblem> &problems);
    [[nodiscard]] const QList<SyncProblem> &problems() const { return m_problems; }
    // The dismissal key of a list: its account names sorted by code point and joined by ",".
    [[nodiscard]] static QString key(const QList<SyncProblem> &problems);
    [[nodiscard]] static QString dismissed();
    // Whether the card shows now.
    [[nodiscard]] bool shown() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString names() const;
    [[nodiscard]] static QString footnote()
    {
        return QStringLiteral("Events from it stop updating until then.");
    }
    [[nodiscard]] HomeButton *dismissButton() const { return m_dismiss; }
    [[nodiscard]] HomeButton *showButton() const { return m_show; }

    // Puts the buttons beside the message (true) or under it.
    void setCompact(bool compact);
    [[nodiscard]] bool compact() const { return m_compact; }
    // Whether the buttons fit beside the message at `width` with the title whole.
    [[nodiscard]] bool compactFits(int width) const;
    // The height the card takes at `width` in either form; 0 while it does not show.
    [[nodiscard]] int heightFor(int width, bool compact) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return heightFor(width, m_compact); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void placeButtons();
    [[nodiscard]] qreal textLeft() const;
    // The width the message's texts have at `width` in either form.
    [[nodiscard]] qreal textRoom(int width, bool compact) const;
    // The width the two buttons take side by side beside the message.
    [[nodiscard]] int buttonsBeside() const;
    [[nodiscard]] QStringList nameLines(int width, bool compact) const;

    QList<SyncProblem> m_problems;
    std::function<void()> m_onShow;
    HomeButton *m_dismiss;
    HomeButton *m_show;
    bool m_compact = false;
};

} // namespace tessel::calendar
