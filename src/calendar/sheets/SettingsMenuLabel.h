#pragma once

#include <QWidget>

namespace tessel::calendar {

// The label of a settings sheet menu that shows its current choice: the choice's title in the body
// font and the accent's ink, then an up-and-down chevron in the caption size, semibold, 4 apart; at
// least 44 tall. The menu that holds it sets the title when the choice changes. Main thread.
class SettingsMenuLabel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumHeight = 44;

    explicit SettingsMenuLabel(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
};

} // namespace tessel::calendar
