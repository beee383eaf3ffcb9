#pragma once

#include <QString>
#include <QWidget>

namespace tessel::calendar {

class ChromeButton;

// The top bar of a sheet that lists things to read: its title centred and a Done button at the
// trailing edge, the title kept centred by as much room at the leading edge. Main thread.
class SheetBar : public QWidget
{
    Q_OBJECT
public:
    SheetBar(const QString &title, int height, QWidget *parent);

    [[nodiscard]] ChromeButton *done() const { return m_done; }

private:
    ChromeButton *m_done;
};

} // namespace tessel::calendar
