#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeButton;

// The top bar's segmented view picker: Day, Week, Month, Quarter and Year on a card capsule, the
// current view on the soft accent capsule and read as selected. A segment calls `onPick` with its id.
// Owned by the top bar; main thread.
class ViewPicker : public QWidget
{
    Q_OBJECT
public:
    explicit ViewPicker(std::function<void(const QString &)> onPick, QWidget *parent = nullptr);

    void setView(const QString &view);
    [[nodiscard]] QList<ChromeButton *> segments() const { return m_segments; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ChromeButton *> m_segments;
};

} // namespace tessel::calendar
