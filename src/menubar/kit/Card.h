#pragma once

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tessel::menubar {

class KitLabel;

// The kit's titled card: a small upper-case title over a rounded card (the palette's card colour with
// a hairline border) that holds the content in a column, and an optional note under it. The content
// widgets are added with addContent and owned by the card.
class Card : public QWidget
{
    Q_OBJECT
public:
    Card(const QString &title, const std::optional<QString> &note, QWidget *parent = nullptr);
    void addContent(QWidget *widget);
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] KitLabel *noteLabel() const { return m_note; }

private:
    QWidget *m_body = nullptr;
    QVBoxLayout *m_content = nullptr;
    KitLabel *m_note = nullptr;
};

// A rounded panel painted with a fill and an optional stroke, both palette roles read at paint time;
// the kit's cards draw on it.
class KitPanel : public QWidget
{
    Q_OBJECT
public:
    KitPanel(std::function<QColor()> fill, std::function<QColor()> stroke, qreal radius,
             QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_fill;
    std::function<QColor()> m_stroke;
    qreal m_radius;
};

} // namespace tessel::menubar
