#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class QWidget;

namespace tessel {

class IdeaNudgeCard;
class Spring;

// Puts the idea nudge on a host widget: each time the host comes on screen it notes a session (on the
// next turn of the event loop, and only once the hub has its application key), waits 8 s and, when
// `IdeaNudge` allows, records the showing and slides the card up at the host's bottom (18 px above its
// edge) for 25 s. "Share an idea" opens the composer sheet for an idea without a
// picture; "Not now" records a dismissal. A timeline whose host is hidden or gone before the 8 s are
// up records nothing and shows nothing. Owned by the host; main thread.
class IdeaNudgeModifier : public QObject
{
    Q_OBJECT
public:
    static constexpr int showAfterMs = 8000;
    static constexpr int visibleMs = 25000;
    static constexpr int bottomGap = 18;

    explicit IdeaNudgeModifier(QWidget *host);

    [[nodiscard]] bool visible() const { return m_visible; }
    [[nodiscard]] IdeaNudgeCard *card() const { return m_card; }
    // The sheet opened by "Share an idea"; none while closed.
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }
    // Room the host keeps at its foot for its own bars: the card rests that much higher.
    void setBottomInset(std::function<int()> inset) { m_bottomInset = std::move(inset); }

signals:
    void visibleChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void begin();
    void cancel();
    void setVisible(bool visible, bool animated);
    void place();

    QWidget *m_host;
    IdeaNudgeCard *m_card = nullptr;
    QTimer *m_showTimer = nullptr;
    QTimer *m_hideTimer = nullptr;
    Spring *m_motion = nullptr;
    bool m_visible = false;
    bool m_starting = false;
    double m_offstage = 1;
    QPointer<QWidget> m_sheet;
    std::function<int()> m_bottomInset;
};

// Attaches the nudge to `host`.
IdeaNudgeModifier *feedbackIdeaNudge(QWidget *host);

} // namespace tessel
