#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessel::calendar {

class Notice;

// The view of a `Notice`: its text in a dark capsule while it is set, with "Undo" when the notice has
// an undo action; hidden otherwise. Main thread.
class NoticeToast : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *undoHint = "Takes back what was just done";

    explicit NoticeToast(Notice *notice, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton *undoButton() const { return m_undo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    Notice *m_notice;
    QLabel *m_text = nullptr;
    QPushButton *m_undo = nullptr;
};

} // namespace tessel::calendar
