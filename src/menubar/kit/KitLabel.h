#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

namespace tessel::menubar {

// A plain-text label of the card kit whose colour is a palette role read each time it paints, so a
// theme or appearance switch shows on the next paint. Texts from outside are never read as markup.
class KitLabel : public QLabel
{
    Q_OBJECT
public:
    KitLabel(const QString &text, qreal points, QFont::Weight weight, std::function<QColor()> role,
             QWidget *parent = nullptr);
    void setRole(std::function<QColor()> role);
    // Wraps at the available width and grows downwards.
    void setWrapping(bool wrap);
    // Cuts the text after this many lines (0: no cut).
    void setMaxLines(int lines);
    [[nodiscard]] QColor roleColor() const
    {
        return m_role ? m_role() : palette().color(QPalette::WindowText);
    }

    // The system font at a size given in the design's points (one point is one logical pixel). Only
    // the size and weight are set, so a widget given it keeps the family of its window.
    [[nodiscard]] static QFont font(qreal points, QFont::Weight weight = QFont::Normal);
    // The same in the family of a widget's font, for painting.
    [[nodiscard]] static QFont fontFor(const QWidget &widget, qreal points,
                                       QFont::Weight weight = QFont::Normal);
    // Design points to Qt points at 96 dots per inch.
    [[nodiscard]] static qreal pointsToQt(qreal points) { return points * 0.75; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_role;
    int m_maxLines = 0;
};

} // namespace tessel::menubar
