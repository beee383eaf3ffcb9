#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace tessel::calendar {

class Notice;
class SheetHost;

// The toast that draws a `Notice` at the bottom of its host: the sentence (at most three lines) on a
// rounded ink ground, with an Undo button when the notice offers one. It lays itself over the host's
// bottom edge, 20 points in from each side and 12 above the edge, follows the host's size and takes
// no room while the notice is hidden. Of the toasts of one notice in a window, one draws it: a toast
// that a sheet lies over stays hidden while that sheet carries a toast of the same notice (the
// invitations panel over the home view). Made by the view it sits on; main thread.
class NoticeToast : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sideMargin = 20;
    static constexpr int bottomMargin = 12;
    static constexpr int padX = 18;
    static constexpr int padYUndo = 6;
    static constexpr int padYPlain = 14;
    static constexpr int spacing = 12;
    static constexpr int undoMinWidth = 60;
    static constexpr int undoMinHeight = 44;
    static constexpr int radiusUndo = 40;
    static constexpr int radiusPlain = 22;
    static constexpr int maxLines = 3;
    static constexpr const char *undoTitle = "Undo";
    static constexpr const char *undoHint = "Takes back what was just done";

    NoticeToast(Notice &notice, QWidget *host);

    // The notice it draws.
    [[nodiscard]] Notice &notice() const { return m_notice; }

    // The Undo button's frame in this widget, empty without Undo: the whole frame takes the click.
    [[nodiscard]] QRect undoRect() const { return m_undoRect; }
    // The lines the sentence takes now (at most three).
    [[nodiscard]] int lineCount() const { return int(m_lines.size()); }
    [[nodiscard]] QStringList lines() const { return m_lines; }
    // Raises the toast this far above its usual place, for a host that keeps other things at its
    // foot (the home view's bottom bars and the invitations' toast).
    void setLift(int lift);
    [[nodiscard]] int lift() const { return m_lift; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    // Whether the window's top sheet lies over this toast and draws the same notice itself.
    [[nodiscard]] bool drawnAbove();

    Notice &m_notice;
    QPointer<QWidget> m_host;
    QPointer<SheetHost> m_sheets; // the window's sheets, followed once found
    QStringList m_lines;
    QRect m_textRect;
    QRect m_undoRect;
    bool m_pressedUndo = false;
    int m_lift = 0;
};

} // namespace tessel::calendar
