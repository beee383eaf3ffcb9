/*
 * Sets a scope menu, a line edit and a clear button in a row and paints the capsule behind them.
 * Return, Escape, focus changes and menu picks leave as signals, so the owner decides what they
 * do. A picked scope is only reported: the field itself changes when setScope is called, which
 * updates the tint and texts and rebuilds the menu's rows.
 */
#include "calendar/shell/BarSearchField.h"

#include "calendar/look/Theme.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace tessel::calendar {

namespace {
// The menu's rows run Title, Place, People, All.
const QList<SearchScope> &barScopeOrder()
{
    static const QList<SearchScope> order{SearchScope::title, SearchScope::place, SearchScope::people,
                                          SearchScope::all};
    return order;
}
} // namespace

BarSearchField::BarSearchField(SearchScope scope, QWidget *parent) : QWidget(parent), m_scope(scope)
{
    // As wide as the bar lets it be, up to its full width: the bar narrows it when the picker shares
    // its row, and the clear button then moves in with the field's trailing edge.
    setFixedHeight(fieldSize.height());
    setMaximumWidth(fieldSize.width());
    setToolTip(QStringLiteral("Search (Ctrl+F)"));
    setAccessibleName(QStringLiteral("Search"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 10, 0);
    row->setSpacing(6);

    ChromeButton::Face face;
    face.symbol = QStringLiteral("magnifyingglass");
    face.symbolSize = 12;
    face.trailingSymbol = QStringLiteral("chevron.down");
    face.trailingSize = 7;
    face.spacing = 1;
    face.ink = Theme::muted();
    face.minimum = QSize(26, 30);
    m_face = new ChromeButton(face);
    m_face->setFocusPolicy(Qt::NoFocus);
    // The menu starts without sections; the setScope call at the end of the constructor fills
    // them.
    m_menu = new TesselMenu({}, m_face, menuWidth, QStringLiteral("search-scope"), this);
    m_menu->setFixedSize(26, 30);
    row->addWidget(m_menu);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setFont(ChromePaint::font(13));
    m_edit->setAccessibleName(QStringLiteral("Search"));
    // Focus and key events go to the edit and not to this widget, so a filter is needed to see
    // them.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);

    ChromeButton::Face clear;
    clear.symbol = QStringLiteral("xmark.circle.fill");
    clear.symbolSize = 12;
    clear.ink = Theme::muted();
    clear.minimum = QSize(16, 30);
    m_clear = new ChromeButton(clear, this);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    // The edit starts empty and has sent no textChanged yet, so the button's first state is set by
    // hand.
    m_clear->hide();
    row->addWidget(m_clear);
    // textChanged is sent for text set from code as well as for typing, so the button follows
    // both.
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    // Clearing keeps the focus where it is.
    connect(m_clear, &QAbstractButton::clicked, m_edit, &QLineEdit::clear);
    connect(m_edit, &QLineEdit::returnPressed, this, &BarSearchField::returnPressed);
    // Comes after the edit, the face and the menu are made, because setScope writes to all three.
    setScope(scope);
    ChromePaint::fieldColours(m_edit, this);
}

void BarSearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The edit's colours are worked out from the theme when they are set, so a palette change
    // needs them set again.
    if (event->type() == QEvent::PaletteChange) ChromePaint::fieldColours(m_edit, this);
}

bool BarSearchField::focused() const
{
    return m_edit->hasFocus();
}

// Sends no signal, so the owner can call it in answer to scopePicked without starting a loop.
void BarSearchField::setScope(SearchScope scope)
{
    m_scope = scope;
    m_edit->setPlaceholderText(scope == SearchScope::all
                                   ? QStringLiteral("Search")
                                   : QStringLiteral("Search ") + scope.label().toLower());
    // Starts from a copy of the current face, so the symbols and sizes stay and the ink alone
    // changes.
    ChromeButton::Face face = m_face->face();
    face.ink = scope == SearchScope::all ? Theme::muted() : Theme::accent();
    m_face->setFace(face);
    m_menu->setToolTip(QStringLiteral("Search in: ") + scope.label());
    m_menu->setAccessibleName(QStringLiteral("Search in ") + scope.label());
    CMItem::Section rows;
    for (const SearchScope each : barScopeOrder()) {
        CMItem item(each.label(), QStringLiteral("scope-") + each.id());
        item.checked = each == scope.value();
        // Captures the scope by value, as the loop variable is gone by the time a row is picked.
        item.action = [this, each] { emit scopePicked(each); };
        rows.append(item);
    }
    // The rows are replaced as a whole, which moves the checkmark without having to clear the old
    // one.
    m_menu->setSections({rows});
    update();
}

bool BarSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The capsule's edge depends on the focus. update() only schedules the paint, which
            // then reads the new focus state.
            update();
            emit focusChanged(event->type() == QEvent::FocusIn);
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            emit escapePressed();
            // Escape stops here and the line edit never gets it; the other events handled above go
            // on to the edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BarSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ChromePaint::capsule(painter, QRectF(rect()), ChromePaint::color(Theme::card(), this),
                         ChromePaint::color(focused() ? Theme::accent() : Theme::line(), this));
}

} // namespace tessel::calendar
