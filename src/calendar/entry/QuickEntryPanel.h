#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tessel::calendar {

// The sidebar's typed new-event panel for a day, with a close button that calls `onClose` and an
// optional action after an event was added. A least stand-in until typed entry's views are built:
// a card with the day and the close button, adding nothing. Owned by the sidebar; main thread.
class QuickEntryPanel : public QWidget
{
    Q_OBJECT
public:
    QuickEntryPanel(const QDateTime &day, std::function<void()> onClose, std::function<void()> onAdded = {},
                    QWidget *parent = nullptr);

    [[nodiscard]] QDateTime day() const { return m_day; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_day;
    std::function<void()> m_onAdded;
    QAbstractButton *m_close;
};

} // namespace tessel::calendar
