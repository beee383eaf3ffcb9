#pragma once

#include <QLineEdit>

namespace tessel::calendar {

// A one-line text field of the event sheets in the rounded-border style: the theme's card with a
// hairline border, the theme's ink, the placeholder in the muted colour, the accent ring while it
// has the focus. Return is left to the sheet (its default action). Main thread.
class SheetField : public QLineEdit
{
    Q_OBJECT
public:
    SheetField(const QString &placeholder, const QFont &font, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColours();
};

} // namespace tessel::calendar
