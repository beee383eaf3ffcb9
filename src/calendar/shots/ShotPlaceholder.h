#pragma once

#include <QWidget>

namespace tessel::calendar {

// What a screenshot shows for a view this build does not have yet: the view's name in the middle of
// a dashed box on the window's ground, so the picture says what is missing. Main thread.
class ShotPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit ShotPlaceholder(const QString &name, QWidget *parent = nullptr);
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QSize sizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
};

} // namespace tessel::calendar
