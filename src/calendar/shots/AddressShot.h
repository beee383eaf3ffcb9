#pragma once

#include <QWidget>

namespace tessel::calendar {

// The address-suggestion fixture the screenshot set renders: three cards, each a header with a map
// pin and the event's place "TEST Marrowby Fen", a rule, and one address row (offered for an event
// that may change, offered for one that may not, applied with the replaced place kept for undo).
// 520 wide on the window's ground; its controls do nothing. Main thread.
class AddressShot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int viewWidth = 520;
    static constexpr int outer = 24;
    static constexpr int gap = 16;
    static constexpr int inset = 16;
    static constexpr int headerHeight = 48;
    static constexpr const char *place = "TEST Marrowby Fen";

    explicit AddressShot(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    // The three rows, top to bottom.
    [[nodiscard]] QList<QWidget *> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] int rowWidth() const { return viewWidth - outer * 2 - inset * 2; }
    [[nodiscard]] int rowHeight(int index) const;
    [[nodiscard]] QRectF cardRect(int index) const;
    QList<QWidget *> m_rows;
};

} // namespace tessel::calendar
