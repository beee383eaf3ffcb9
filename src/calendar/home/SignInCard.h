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
// room. Held by the portrait layout; main thread.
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

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    [[nodiscard]] qreal textLeft() const;
    [[nodiscard]] QStringList nameLines(int width) const;

    QList<SyncProblem> m_problems;
    std::function<void()> m_onShow;
    HomeButton *m_dismiss;
    HomeButton *m_show;
};

} // namespace tessel::calendar
