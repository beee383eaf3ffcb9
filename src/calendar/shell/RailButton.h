#pragma once

#include <QAbstractButton>

#include <functional>

namespace tessel::calendar {

class RailIcon;

// A side rail's button: a `RailIcon` that runs an action when tapped inside its circle (the corners of
// the square outside it take nothing). The icon has no text; `label` is what assistive technology
// reads. Owned by its parent; main thread.
class RailButton : public QAbstractButton
{
    Q_OBJECT
public:
    RailButton(const QString &label, const QString &systemImage, int badge, std::function<void()> action,
               QWidget *parent = nullptr);

    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] RailIcon *icon() const { return m_icon; }
    [[nodiscard]] int badge() const;
    void setBadge(int badge);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    RailIcon *m_icon;
    std::function<void()> m_action;
};

} // namespace tessel::calendar
