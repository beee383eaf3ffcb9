#pragma once

#include <QWidget>

#include <optional>

namespace tessel::menubar {

class KitLabel;

// A row of a card: the label (and an optional wrapping detail) on the left, the trailing control on
// the right, and a hairline divider under it unless it is the last row.
class Row : public QWidget
{
    Q_OBJECT
public:
    Row(const QString &label, const std::optional<QString> &detail, bool last, QWidget *trailing,
        QWidget *parent = nullptr);
    [[nodiscard]] KitLabel *labelWidget() const { return m_label; }
    [[nodiscard]] KitLabel *detailWidget() const { return m_detail; }
    [[nodiscard]] QWidget *trailing() const { return m_trailing; }
    [[nodiscard]] bool hasDivider() const { return m_divider != nullptr; }

private:
    KitLabel *m_label = nullptr;
    KitLabel *m_detail = nullptr;
    QWidget *m_trailing = nullptr;
    QWidget *m_divider = nullptr;
};

// A one-point line across the full width in the palette's line colour.
class KitDivider : public QWidget
{
    Q_OBJECT
public:
    explicit KitDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::menubar
