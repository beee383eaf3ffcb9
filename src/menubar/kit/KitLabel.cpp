/*
 * Shows a text in a colour asked for at paint time, on one elided line or wrapped over several.
 * The line limit takes part in the size hints and in the height for a width, so a layout gives the
 * label no more height than those lines ask for. Painting then clips to the rectangle it was
 * given.
 */
#include "menubar/kit/KitLabel.h"

#include "menubar/kit/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace tessel::menubar {

KitLabel::KitLabel(const QString &text, qreal points, QFont::Weight weight, std::function<QColor()> role,
                   QWidget *parent)
    : QLabel(parent), m_role(std::move(role))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    QLabel::setFont(font(points, weight));
}

void KitLabel::setRole(std::function<QColor()> role)
{
    m_role = std::move(role);
    update();
}

void KitLabel::setWrapping(bool wrap)
{
    setWordWrap(wrap);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    if (wrap) policy.setHorizontalPolicy(QSizePolicy::Expanding);
    setSizePolicy(policy);
}

void KitLabel::setMaxLines(int lines)
{
    m_maxLines = lines;
    // The limit changes the hints, so the layout must ask for them again.
    updateGeometry();
}

QFont KitLabel::font(qreal points, QFont::Weight weight)
{
    // Only the size and weight are set: a widget given this font keeps its window's family.
    QFont f;
    f.setPointSizeF(pointsToQt(points));
    f.setWeight(weight);
    return f;
}

QFont KitLabel::fontFor(const QWidget &widget, qreal points, QFont::Weight weight)
{
    // `resolve` keeps the size and weight set here and takes everything else, such as the family,
    // from the widget's font.
    return font(points, weight).resolve(widget.font());
}

QSize KitLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    if (m_maxLines > 0) size.setHeight(std::min(size.height(), fontMetrics().lineSpacing() * m_maxLines));
    return size;
}

QSize KitLabel::minimumSizeHint() const
{
    // Without wrapping the minimum is the full hint, so a layout that respects it does not squeeze
    // the text into an ellipsis.
    if (!wordWrap()) return sizeHint();
    QSize size = QLabel::minimumSizeHint();
    if (m_maxLines > 0) size.setHeight(std::min(size.height(), fontMetrics().lineSpacing() * m_maxLines));
    return size;
}

int KitLabel::heightForWidth(int width) const
{
    int height = QLabel::heightForWidth(width);
    // With a line spacing of 16 and a limit of 3, a height of 80 becomes 48; a shorter text keeps
    // its own height.
    if (m_maxLines > 0) height = std::min(height, fontMetrics().lineSpacing() * m_maxLines);
    return height;
}

void KitLabel::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    QPalette pal = palette();
    // The colour goes into a local copy: changing the widget's own palette while painting would
    // ask for another repaint.
    pal.setColor(QPalette::WindowText, roleColor());
    int flags = int(alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    QString shown = text();
    if (!wordWrap()) shown = fontMetrics().elidedText(shown, Qt::ElideRight, contentsRect().width());
    style()->drawItemText(&painter, contentsRect(), flags, pal, isEnabled(), shown, QPalette::WindowText);
}

} // namespace tessel::menubar
