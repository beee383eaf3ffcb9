#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>

namespace tessel::menubar {

// Capsule-shaped segmented choices: one segment per option, in order (two options with equal values
// are still two segments). A segment is selected when its value equals `selected`; clicking one calls
// `pick` with its value, and the caller stores it and sets the new selection.
class Segments : public QWidget
{
    Q_OBJECT
public:
    struct Option
    {
        QVariant value;
        QString title;
    };

    Segments(const QList<Option> &options, const QVariant &selected,
             std::function<void(const QVariant &)> pick, QWidget *parent = nullptr);
    void setSelected(const QVariant &selected);
    [[nodiscard]] QVariant selected() const { return m_selected; }
    [[nodiscard]] QList<Option> options() const { return m_options; }
    // Indexes of the segments drawn as selected.
    [[nodiscard]] QList<int> selectedIndexes() const;
    // The segment's rectangle in the widget.
    [[nodiscard]] QRect segmentRect(int index) const;
    // Clicks the segment (as a person would).
    void click(int index);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Left and Right pick the neighbouring segment.
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] QFont segmentFont(bool selected) const;
    [[nodiscard]] int segmentWidth(int index) const;

    QList<Option> m_options;
    QVariant m_selected;
    std::function<void(const QVariant &)> m_pick;
};

} // namespace tessel::menubar
