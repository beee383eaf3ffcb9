#include "menubar/settings/ChoiceList.h"

#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"
#include "menubar/kit/TintedSymbol.h"
#include "platform/CaseFold.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
constexpr int choiceListInset = 8;
constexpr int choiceRowGap = 1;
constexpr int choiceRowPadX = 8;
constexpr int choiceRowPadY = 5;
constexpr int choiceRowItemGap = 8;
// The check mark's square; the glyph inside is about as tall as 10-point bold text.
constexpr qreal choiceCheckSize = 12;
constexpr qreal choiceDotSize = 8;
constexpr const char *choiceCheckSymbol = ":/icons/settings/checkmark.svg";

QFont choiceRowFont()
{
    return KitLabel::font(12.5);
}

// The shown rows, painted from the list's state; it takes the keyboard when the list has no search
// field, and a click on a row picks it.
class ChoiceRows : public QWidget
{
public:
    ChoiceRows(ChoiceList *list, std::function<void(int)> clicked)
        : QWidget(list), m_list(list), m_clicked(std::move(clicked))
    {
        setFont(choiceRowFont());
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] int rowHeight() const { return QFontMetrics(font()).height() + 2 * choiceRowPadY; }
    [[nodiscard]] QRect rowRect(int position) const
    {
        return {0, position * (rowHeight() + choiceRowGap), width(), rowHeight()};
    }
    [[nodiscard]] int rowAt(const QPoint &point) const
    {
        const int count = int(m_list->shown().size());
        for (int i = 0; i < count; ++i)
            if (rowRect(i).contains(point)) return i;
        return -1;
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const int count = int(m_list->shown().size());
        return {ChoiceList::listWidth - 2 * choiceListInset,
                count == 0 ? 0 : count * rowHeight() + (count - 1) * choiceRowGap};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QList<ChoiceOption> shown = m_list->shown();
        const QFontMetrics metrics(font());
        for (int i = 0; i < shown.size(); ++i) {
            const QRect row = rowRect(i);
            if (i == m_list->cursor()) {
                QPainterPath fill;
                fill.addRoundedRect(QRectF(row), 6, 6);
                painter.fillPath(fill, Theme::accentSoft());
            }
            qreal x = row.left() + choiceRowPadX;
            const qreal middle = row.center().y() + 0.5;
            if (shown[i].value == m_list->selected())
                TintedSymbol::draw(painter, QString::fromLatin1(choiceCheckSymbol),
                                   QRectF(x, middle - choiceCheckSize / 2, choiceCheckSize, choiceCheckSize),
                                   choiceCheckSize, Theme::accentInk());
            x += choiceCheckSize + choiceRowItemGap;
            if (const auto dot = m_list->dotText(shown[i].value)) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Theme::hex(*dot, Theme::accent()));
                painter.drawEllipse(QRectF(x, middle - choiceDotSize / 2, choiceDotSize, choiceDotSize));
                x += choiceDotSize + choiceRowItemGap;
            }
            painter.setPen(Theme::ink());
            const QRectF text(x, row.top(), row.right() - choiceRowPadX - x, row.height());
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(shown[i].label, Qt::ElideRight, int(text.width())));
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int row = rowAt(event->position().toPoint());
        const int pressed = std::exchange(m_pressed, -1);
        if (event->button() == Qt::LeftButton && row >= 0 && row == pressed) m_clicked(row);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_list->handleKey(event->key()))
            event->accept();
        else
            QWidget::keyPressEvent(event);
    }

private:
    ChoiceList *m_list;
    std::function<void(int)> m_clicked;
    int m_pressed = -1;
};

// The search field's rounded ground.
class ChoiceSearchGround : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(ground, Theme::raised());
        const QWidget *field = findChild<QLineEdit *>();
        if (field && field->hasFocus()) {
            painter.setPen(QPen(Theme::accent(), 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }
};
} // namespace

ChoiceList::ChoiceList(const QList<ChoiceOption> &options, const QVariant &selected, const ChoiceDot &dot,
                       ChoicePick pick, QWidget *parent)
    : QWidget(parent), m_options(options), m_selected(selected), m_dot(dot), m_pick(std::move(pick))
{
    m_shown = shownFor(m_options, m_query);
    setFixedWidth(listWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(choiceListInset, choiceListInset, choiceListInset, choiceListInset);
    column->setSpacing(4);
    if (m_options.size() >= searchFrom) {
        auto *ground = new ChoiceSearchGround(this);
        ground->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *inside = new QVBoxLayout(ground);
        inside->setContentsMargins(10, 6, 10, 6);
        m_search = new QLineEdit(ground);
        m_search->setObjectName(QStringLiteral("choiceSearch"));
        m_search->setPlaceholderText(QStringLiteral("Search"));
        m_search->setAccessibleName(QStringLiteral("Search"));
        m_search->setFrame(false);
        m_search->setFont(choiceRowFont());
        m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
        QPalette clear = m_search->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        m_search->setPalette(clear);
        m_search->installEventFilter(this);
        inside->addWidget(m_search);
        column->addWidget(ground);
        connect(m_search, &QLineEdit::textChanged, this, &ChoiceList::setQuery);
    }
    auto *rows = new ChoiceRows(this, [this](int position) {
        if (position >= 0 && position < m_shown.size()) m_pick(m_options[m_shown[position]].value);
    });
    m_rows = rows;
    m_rows->setObjectName(QStringLiteral("choiceRows"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_rows);
    m_rows->setAutoFillBackground(false); // the list's card shows through
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_scroll);
    // The cursor starts on the selected row, or the first.
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_options[m_shown[i]].value == m_selected) {
            m_cursor = i;
            break;
        }
    refreshRows();
    setFocusProxy(focusTarget());
}

QList<int> ChoiceList::shownFor(const QList<ChoiceOption> &options, const QString &query)
{
    QList<int> out;
    const QLocale locale;
    const QString part = query.isEmpty() ? QString() : CaseFold::folded(query, locale);
    for (int i = 0; i < options.size(); ++i)
        if (part.isEmpty() || CaseFold::folded(options[i].label, locale).contains(part)) out.append(i);
    return out;
}

QList<ChoiceOption> ChoiceList::shown() const
{
    QList<ChoiceOption> out;
    for (int i : m_shown)
        out.append(m_options[i]);
    return out;
}

void ChoiceList::setQuery(const QString &query)
{
    if (m_search && m_search->text() != query) m_search->setText(query); // comes back here
    if (query == m_query) return;
    m_query = query;
    m_shown = shownFor(m_options, m_query);
    m_cursor = -1;
    setCursor(0);
    refreshRows();
}

void ChoiceList::setCursor(int cursor)
{
    if (cursor == m_cursor) return;
    m_cursor = cursor;
    if (m_cursor >= 0 && m_cursor < m_shown.size()) {
        const QRect row = rowRect(m_cursor);
        m_scroll->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2 + 1);
    }
    m_rows->update();
}

QRect ChoiceList::rowRect(int position) const
{
    return static_cast<const ChoiceRows *>(m_rows)->rowRect(position);
}

QWidget *ChoiceList::focusTarget() const
{
    return m_search ? static_cast<QWidget *>(m_search) : m_rows;
}

bool ChoiceList::handleKey(int key)
{
    const int last = std::max(int(m_shown.size()) - 1, 0);
    switch (key) {
    case Qt::Key_Down:
        setCursor(std::min(m_cursor + 1, int(m_shown.size()) - 1));
        return true;
    case Qt::Key_Up:
        setCursor(std::max(m_cursor - 1, 0));
        return true;
    case Qt::Key_Home:
        setCursor(0);
        return true;
    case Qt::Key_End:
        setCursor(last);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_cursor >= 0 && m_cursor < m_shown.size()) m_pick(m_options[m_shown[m_cursor]].value);
        return true;
    default:
        return false;
    }
}

std::optional<QString> ChoiceList::dotText(const QVariant &value) const
{
    return m_dot ? m_dot(value) : std::nullopt;
}

void ChoiceList::refreshRows()
{
    m_rows->updateGeometry();
    const int rowsHeight = m_rows->sizeHint().height();
    m_scroll->setFixedHeight(std::min(rowsHeight, maxListHeight));
    m_scroll->setVerticalScrollBarPolicy(rowsHeight > maxListHeight ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
    m_rows->setMinimumHeight(rowsHeight);
    m_rows->setMaximumHeight(std::max(rowsHeight, 0));
    m_rows->update();
    emit rowsChanged();
}

void ChoiceList::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter(this).fillRect(rect(), Theme::card());
}

bool ChoiceList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_search->parentWidget()->update(); // its ring
    // Keys typed in the search field that move or pick reach the list's handlers.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return handleKey(key->key());
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessel::menubar
