#include "calendar/sheets/GrowingText.h"

#include "calendar/look/Theme.h"
#include "calendar/sheets/SheetLook.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int growingPadX = 6;
constexpr int growingPadY = 4;
constexpr qreal growingRadius = 6;
} // namespace

GrowingText::GrowingText(const QString &placeholder, const QFont &font, const DynamicColor &ink, int minLines,
                         int maxLines, bool bordered, QWidget *parent)
    : QPlainTextEdit(parent), m_ink(ink), m_minLines(minLines), m_maxLines(maxLines), m_bordered(bordered)
{
    setFont(font);
    document()->setDefaultFont(font);
    setPlaceholderText(placeholder);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    if (bordered)
        setViewportMargins(growingPadX, growingPadY, growingPadX, growingPadY);
    else
        setViewportMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    applyColours();
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingText::fit);
    m_height = heightFor(m_minLines);
    setFixedHeight(m_height);
}

void GrowingText::setText(const QString &text)
{
    if (toPlainText() == text) return;
    setPlainText(text);
    fit();
}

int GrowingText::lineCount() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    return std::max(1, lines);
}

int GrowingText::heightFor(int lines) const
{
    // The text lays its lines out at the font's exact spacing: whole pixels per line would come out short
    // by a fraction of a pixel per line, enough for a text of a few lines to scroll by one.
    const QFontMetricsF metrics(font());
    const int pad = m_bordered ? 2 * growingPadY + 2 : 2;
    return int(std::ceil(lines * metrics.lineSpacing())) + pad;
}

void GrowingText::fit()
{
    // Up to its most lines the field grows instead of scrolling: a scroll bar shown while it grows would
    // take width from the text, wrap it onto one more line and stay beside a text that fits.
    const Qt::ScrollBarPolicy policy =
        lineCount() > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    const int lines = std::clamp(lineCount(), m_minLines, m_maxLines);
    int wanted = heightFor(lines);
    if (policy == Qt::ScrollBarAlwaysOff) {
        // The lines as laid out, which may stand a little taller than the font's spacing says.
        qreal laid = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            laid += document()->documentLayout()->blockBoundingRect(block).height();
        wanted = std::max(wanted, int(std::ceil(laid)) + (m_bordered ? 2 * growingPadY + 2 : 2));
    }
    if (wanted == m_height) return;
    m_height = wanted;
    setFixedHeight(wanted);
    updateGeometry();
}

QSize GrowingText::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), m_height};
}

QSize GrowingText::minimumSizeHint() const
{
    return {QFontMetrics(font()).averageCharWidth() * 8, m_height};
}

bool GrowingText::event(QEvent *event)
{
    // The field's own area (around the text) draws the rounded border; the text draws over it.
    if (event->type() == QEvent::Paint && m_bordered) {
        QPainter painter(this);
        SheetLook::paintCard(painter, QRectF(rect()), this, growingRadius);
        if (hasFocus()) SheetLook::drawFocusRing(painter, QRectF(rect()), growingRadius, this);
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && m_onReturn) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void GrowingText::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && m_onReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        m_onReturn();
        event->accept();
        return;
    }
    if (isReturn && m_onReturn) {
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingText::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
    if (event->type() == QEvent::FontChange) fit();
}

void GrowingText::applyColours()
{
    QPalette p = palette();
    const QColor ink = SheetLook::color(m_ink, this);
    const QColor muted = SheetLook::color(Theme::muted(), this);
    const QColor base = m_bordered ? SheetLook::color(Theme::card(), this) : QColor(Qt::transparent);
    if (p.color(QPalette::Text) == ink && p.color(QPalette::PlaceholderText) == muted &&
        p.color(QPalette::Base) == base)
        return;
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Base, base);
    setPalette(p);
}

void GrowingText::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fit();
}

void GrowingText::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void GrowingText::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}

} // namespace tessel::calendar
