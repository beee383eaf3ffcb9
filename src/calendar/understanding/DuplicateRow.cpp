/*
 * Builds all the widgets of one pair in the constructor and never changes their texts afterwards,
 * so a different pair needs a new row. The layout grows from top to bottom in the order of the
 * calls, and the labels are collected in that same order for reading back. Clicks go straight to
 * the finder with the row's own copy of the pair; the row does not update itself after one.
 */
#include "calendar/understanding/DuplicateRow.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/DuplicatesMark.h"
#include "calendar/understanding/DuplicatesPaint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr qreal rowTitleSize = 11.5;
constexpr qreal rowSmallSize = 10.5;
} // namespace

DuplicateRow::DuplicateRow(const Duplicates::Pair &pair, Duplicates &finder, QWidget *parent)
    : QWidget(parent), m_pair(pair), m_finder(&finder)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, topPadding, 0, 0);
    column->setSpacing(spacing);

    // Each label is also added to m_labels as it is made; texts() relies on that order matching
    // the order on screen.
    QLabel *when = DuplicatesPaint::label(DuplicatesCard::when(pair.keep),
                                          DuplicatesPaint::font(rowSmallSize, QFont::DemiBold),
                                          Theme::muted(), true, this);
    m_labels << when;
    column->addWidget(when);
    addCopy(pair.keep);
    addCopy(pair.drop);
    QLabel *hintLabel =
        DuplicatesPaint::label(hint(pair), DuplicatesPaint::font(rowSmallSize), Theme::muted(), true, this);
    m_labels << hintLabel;
    column->addWidget(hintLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(buttonSpacing);
    m_showOnce = new DuplicatesButton(DuplicatesButton::Kind::capsule, QLatin1String(showOnceTitle), this);
    m_showOnce->setAccessibleDescription(showOnceHint(pair));
    m_keepBoth = new DuplicatesButton(DuplicatesButton::Kind::text, QLatin1String(keepBothTitle), this);
    buttons->addWidget(m_showOnce, 0, Qt::AlignVCenter);
    buttons->addWidget(m_keepBoth, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    // For a pair found by the rules alone m_sparkles stays null, so users of sparkles() must check
    // it.
    if (pair.byModel) {
        m_sparkles = new DuplicatesMark(QStringLiteral("sparkles"), sparklesSize, Theme::muted(), this);
        m_sparkles->setToolTip(QLatin1String(foundByModel));
        m_sparkles->setAccessibleName(QLatin1String(foundByModel));
        buttons->addWidget(m_sparkles, 0, Qt::AlignVCenter);
    }
    column->addLayout(buttons);

    // The card rebuilds its rows when the pairs change; it lets this row go only after the click.
    connect(m_showOnce, &QAbstractButton::clicked, this, [this] {
        // The finder is held through a QPointer: if it is destroyed before the row, the click does
        // nothing.
        if (m_finder) m_finder->showOnce(m_pair);
    });
    connect(m_keepBoth, &QAbstractButton::clicked, this, [this] {
        if (m_finder) m_finder->keepBoth(m_pair);
    });
}

// Appends one copy below whatever the column already holds, so the constructor's call order is
// what puts the kept copy first.
void DuplicateRow::addCopy(const Occurrence &copy)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(copySpacing);
    const QFont titleFont = DuplicatesPaint::font(rowTitleSize, QFont::Medium);
    // The calendar's one colour fills both values of the DynamicColor.
    auto *dot = new DuplicatesMark(QStringLiteral("circle.fill"), dotSize,
                                   DynamicColor{copy.colorHex, copy.colorHex}, this);
    // Aligned on the first baseline: the dot sits on the title's first line.
    dot->setBaseline(QFontMetricsF(titleFont).ascent());
    line->addWidget(dot, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel *title = DuplicatesPaint::label(copy.title, titleFont, Theme::ink(), true, this);
    QLabel *detail = DuplicatesPaint::label(copyLine(copy), DuplicatesPaint::font(rowSmallSize),
                                            Theme::muted(), true, this);
    m_labels << title << detail;
    texts->addWidget(title);
    texts->addWidget(detail);
    // The stretch gives the texts all the width the dot leaves.
    line->addLayout(texts, 1);
    // The cast holds because the constructor installs a QVBoxLayout on this widget before its
    // first addCopy call; another kind of layout there would break it.
    static_cast<QVBoxLayout *>(layout())->addLayout(line);
}

QString DuplicateRow::hint(const Duplicates::Pair &pair)
{
    return QStringLiteral("Show once keeps the copy on ") + pair.keep.calendarTitle + QLatin1Char('.');
}

QString DuplicateRow::showOnceHint(const Duplicates::Pair &pair)
{
    return QStringLiteral("Hides the copy from ") + pair.drop.calendarTitle +
           QStringLiteral(" on this device");
}

QString DuplicateRow::copyLine(const Occurrence &copy)
{
    const QString time = copy.isAllDay ? QLatin1String(allDay) : Format::span(copy.start, copy.end);
    // The separator holds a character outside ASCII, stored as UTF-8, so it cannot go through
    // QLatin1String like the other constants.
    return time + QString::fromUtf8(separator) + copy.calendarTitle;
}

QStringList DuplicateRow::texts() const
{
    QStringList out;
    for (const QLabel *label : m_labels)
        out << label->text();
    return out;
}

void DuplicateRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The line is one pixel high and lies inside the 4 pixel top margin, clear of the first label.
    // Its colour is resolved at each paint, so a changed palette shows at the next repaint.
    painter.fillRect(QRect(0, 0, width(), 1), Theme::line().resolve(palette()));
}

} // namespace tessel::calendar
