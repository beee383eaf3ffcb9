/*
 * Puts a frameless line edit and a clear button in one row and paints the card and the magnifying
 * glass behind them. The edit's text decides whether the clear button shows, and the button in
 * turn empties the edit, so the two stay in step through textChanged.
 */
#include "calendar/shell/SearchField.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ViewHelpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int fieldPadding = 14;
constexpr int fieldSymbol = 15;
constexpr int fieldSpacing = 8;
} // namespace

SearchField::SearchField(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The glass is painted, not laid out, so the left margin keeps its room: 14 + 15 + 8 = 37.
    row->setContentsMargins(fieldPadding + fieldSymbol + fieldSpacing, 0, fieldPadding, 0);
    row->setSpacing(fieldSpacing);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QString::fromLatin1(placeholder));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setFont(Theme::font(Theme::TextStyle::body));
    m_edit->setAccessibleName(QStringLiteral("Search"));
    tesselNoAutocaps(m_edit);
    row->addWidget(m_edit, 1);
    ChromeButton::Face clear;
    clear.symbol = QStringLiteral("xmark.circle.fill");
    clear.symbolSize = 16;
    clear.ink = Theme::muted();
    clear.minimum = QSize(28, 28);
    m_clear = new ChromeButton(clear, this);
    m_clear->setLabel(QStringLiteral("Clear search"));
    m_clear->setToolTip(QString());
    m_clear->hide();
    row->addWidget(m_clear);
    // textChanged also fires for text set by code, unlike textEdited, so the button follows those
    // changes too.
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // Emptying the edit hides this button through textChanged; focus then goes to the edit so
        // that typing can go on.
        m_edit->clear();
        m_edit->setFocus();
    });
    ChromePaint::fieldColours(m_edit, this);
}

void SearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The card and the glass look up their colours at each paint; the edit is given its own, so
    // they are applied again here.
    if (event->type() == QEvent::PaletteChange) ChromePaint::fieldColours(m_edit, this);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ChromePaint::rounded(painter, QRectF(rect()), 14, ChromePaint::color(Theme::card(), this),
                         ChromePaint::color(Theme::line(), this));
    SymbolImage::draw(painter, QStringLiteral("magnifyingglass"),
                      QRectF(fieldPadding, 0, fieldSymbol, height()), fieldSymbol,
                      ChromePaint::color(Theme::muted(), this));
}

} // namespace tessel::calendar
