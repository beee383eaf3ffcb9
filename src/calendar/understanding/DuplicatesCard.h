#pragma once

#include <QWidget>

namespace tessel::calendar {

// The card that offers to show duplicate pairs once; with `folds` its header opens and closes it. It
// shows nothing while the duplicate finder holds no pairs. A least stand-in until the duplicate
// finder is built: there are never pairs, so it stays hidden and takes no room. Main thread.
class DuplicatesCard : public QWidget
{
    Q_OBJECT
public:
    explicit DuplicatesCard(bool folds = false, QWidget *parent = nullptr);

    [[nodiscard]] bool folds() const { return m_folds; }
    [[nodiscard]] QSize sizeHint() const override { return {0, 0}; }

private:
    bool m_folds;
};

} // namespace tessel::calendar
