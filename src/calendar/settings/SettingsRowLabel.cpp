/*
 * Lays out a title, a fixed gap, an optional value and an optional mark in one row, and turns a
 * left click or a key into `clicked`. The value and mark widgets are made in the constructor or on
 * the first call of their setter, so a null pointer means the row has none. The title and value
 * texts live in their labels, while the mark is a name kept here and painted by the row over an
 * empty box that reserves its place. Focus changes are passed to the enclosing card, which draws
 * the ring.
 */
#include "calendar/settings/SettingsRowLabel.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "calendar/settings/SettingsCard.h"
#include "calendar/settings/SettingsText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int rowLabelMarkSize = 13;
} // namespace

SettingsRowLabel::SettingsRowLabel(const QString &title, const std::optional<QString> &value,
                                   const std::optional<QString> &mark, QWidget *parent)
    : QWidget(parent), m_mark(mark)
{
    setObjectName(QStringLiteral("settingsRowLabel"));
    setMinimumHeight(minimumRowHeight);
    setAccessibleName(title);
    auto *row = m_row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = new SettingsText(title, Theme::font(Theme::TextStyle::body), &Theme::ink, this);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    // This gap is a layout item of its own, right after the title; `setValue` counts on it when it
    // works out where to insert.
    row->addSpacing(8);
    if (value) {
        m_value = new SettingsText(*value, Theme::font(Theme::TextStyle::subheadline), &Theme::muted, this);
        m_value->setObjectName(QStringLiteral("rowValue"));
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(m_value, 0, Qt::AlignVCenter);
    }
    if (mark) {
        // Room for the symbol; it is painted by the row itself.
        m_markBox = new QWidget(this);
        m_markBox->setFixedSize(rowLabelMarkSize, rowLabelMarkSize);
        m_markBox->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_markBox, 0, Qt::AlignVCenter);
    }
}

QString SettingsRowLabel::title() const
{
    return m_title->text();
}

std::optional<QString> SettingsRowLabel::value() const
{
    return m_value ? std::optional<QString>(m_value->text()) : std::nullopt;
}

void SettingsRowLabel::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void SettingsRowLabel::setValue(const QString &value)
{
    if (!m_value) {
        m_value = new SettingsText(value, Theme::font(Theme::TextStyle::subheadline), &Theme::muted, this);
        m_value->setObjectName(QStringLiteral("rowValue"));
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The title is item 0 and the gap item 1, so the value goes in at 2, ahead of a mark that
        // is already there.
        m_row->insertWidget(m_row->indexOf(m_title) + 2, m_value, 0, Qt::AlignVCenter);
    }
    m_value->setText(value);
}

void SettingsRowLabel::setMark(const QString &mark)
{
    m_mark = mark;
    if (!m_markBox) {
        m_markBox = new QWidget(this);
        m_markBox->setFixedSize(rowLabelMarkSize, rowLabelMarkSize);
        m_markBox->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Appended at the end, so the mark stays to the right of a value, whichever of the two was
        // set first.
        m_row->addWidget(m_markBox, 0, Qt::AlignVCenter);
    }
    // When the box already exists a new name changes no child widget, so the row has to ask for
    // its own repaint.
    update();
}

void SettingsRowLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        // Returning here keeps the key from the base class, which would ignore it and let it
        // travel on to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsRowLabel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    updateCard();
}

void SettingsRowLabel::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    updateCard();
}

void SettingsRowLabel::updateCard()
{
    // The card draws the focus ring, in the room beside the row.
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<SettingsCard *>(above)) {
            above->update();
            return;
        }
    }
    update();
}

void SettingsRowLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Letting go outside the row cancels the click, and the other mouse buttons do nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void SettingsRowLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A row without a mark has nothing of its own to paint; its texts are child widgets.
    if (!m_markBox || !m_mark) return;
    // The box is a child of the row, so its geometry is already in the painter's coordinates and
    // follows the layout.
    SymbolImage::draw(painter, *m_mark, QRectF(m_markBox->geometry()), rowLabelMarkSize,
                      Theme::muted().resolve(palette()));
}

} // namespace tessel::calendar
