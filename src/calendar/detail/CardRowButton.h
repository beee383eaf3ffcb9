#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QLabel;

namespace tessel::calendar {

// The event card's standard row: a leading mark 22 wide (a 12-point dot of `color` when given,
// else `symbol` in the accent colour), the title in the body font (wrapping, or cut to `maxLines`),
// and the "arrow.up.forward" mark at the end when `chevron` is set. At least 48 tall; the whole row
// takes the click when it has somewhere to go (`setClickable`). Main thread.
class CardRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 48;
    static constexpr int markWidth = 22;
    static constexpr int spacing = 12;

    CardRowButton(const QString &symbol, const QString &title, const std::optional<QColor> &color = {},
                  bool chevron = false, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] bool chevron() const { return m_chevron; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    // A row that goes nowhere takes no clicks and no focus.
    void setClickable(bool clickable);
    [[nodiscard]] bool clickable() const { return m_clickable; }
    // Cuts the title to this many lines (0: no cut).
    void setMaxLines(int lines);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    [[nodiscard]] int titleWidth(int width) const;
    [[nodiscard]] int titleHeight(int width) const;

    QString m_symbol;
    std::optional<QColor> m_color;
    bool m_chevron;
    bool m_clickable = true;
    int m_maxLines = 0;
    QLabel *m_title;
};

} // namespace tessel::calendar
