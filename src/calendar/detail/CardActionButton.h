#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// One of the event card's round action buttons: the symbol in the accent ink on a 44-point circle
// of soft accent, with its caption under it on the full card (none on the compact one). A disabled
// button draws at 45 % and takes no clicks. Its accessible name and tooltip are the title. Main
// thread.
class CardActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int circle = 44;
    static constexpr int captionGap = 5;
    static constexpr double disabledOpacity = 0.45;

    CardActionButton(const QString &title, const QString &symbol, bool caption, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] bool hasCaption() const { return m_caption; }
    // Draws the circle at this share of its size (the More menu's button is drawn at 88 %).
    void setCircleScale(double scale);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont captionFont() const;

    QString m_symbol;
    bool m_caption;
    double m_scale = 1.0;
};

} // namespace tessel::calendar
