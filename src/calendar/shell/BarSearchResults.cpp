/*
 * Shows search results as a column of rows on a card that the panel paints itself, shadow and
 * hairline included. Each show call stores its arguments, rebuilds the column when they differ
 * from the last ones, and raises the panel above its siblings. The empty message and the "See all
 * results" button are made once and reused, while rows and the hairline are made anew at each
 * rebuild. Picks go out through the two callbacks given at construction.
 */
#include "calendar/shell/BarSearchResults.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/BarResultRow.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr qreal resultsRadius = 12;
constexpr int resultsShadowDrop = 6;
} // namespace

BarSearchResults::BarSearchResults(std::function<void(const Occurrence &)> onPick,
                                   std::function<void()> onSeeAll, QWidget *parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_onSeeAll(std::move(onSeeAll))
{
    setObjectName(QStringLiteral("BarSearchResults"));
    setFocusPolicy(Qt::NoFocus);
    // Leaves the room around the card see-through, so the shadow blends with the window's content
    // beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QWidget(this);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty = new ChromeText(QString(), ChromePaint::font(12.5), Theme::ink2(), m_column);
    m_empty->setWrap(true);
    m_empty->setContentsMargins(0, 0, 0, 0);
    ChromeButton::Face face;
    face.text = QStringLiteral("See all results");
    face.font = ChromePaint::font(12.5, QFont::DemiBold);
    face.ink = Theme::accentInk();
    face.padding = 12;
    face.minimum = QSize(cardWidth, 44);
    face.leading = true;
    m_seeAll = new ChromeButton(face, m_column);
    m_seeAll->setFocusPolicy(Qt::NoFocus);
    connect(m_seeAll, &QAbstractButton::clicked, this, [this] {
        if (m_onSeeAll) m_onSeeAll();
    });
    hide();
}

QString BarSearchResults::emptyText() const
{
    // isHidden() tells of the label's own flag, so the text is still reported while the panel as a
    // whole is hidden.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

void BarSearchResults::show(const QList<Occurrence> &shown, const QString &query, bool seeAll)
{
    // Results count as the same when their ids match in order. The sizes are compared first
    // because this form of std::equal reads as many items from the second list as the first one
    // has.
    const bool same = query == m_query && seeAll == m_offerSeeAll && shown.size() == m_shown.size() &&
                      std::equal(shown.cbegin(), shown.cend(), m_shown.cbegin(),
                                 [](const Occurrence &a, const Occurrence &b) { return a.id == b.id; });
    m_shown = shown;
    m_query = query;
    m_offerSeeAll = seeAll;
    // With no rows it rebuilds even when nothing differs: a first call with an empty query and no
    // results equals the initial members, yet its message has not been set.
    if (!same || m_rows.isEmpty()) rebuild();
    QWidget::show();
    raise();
}

void BarSearchResults::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    // A rebuild may be reached from a row's own click, so rows are deleted later, once control is
    // back in the event loop.
    for (BarResultRow *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    // Deletes the layout items, not the widgets they hold, so the message and the button survive
    // to be added again.
    while (column->count() > 0)
        delete column->takeAt(0);
    qDeleteAll(m_column->findChildren<QWidget *>(QStringLiteral("hairline"), Qt::FindDirectChildrenOnly));
    if (m_shown.isEmpty()) {
        m_empty->setText(
            QStringLiteral("Nothing matches \u201C%1\u201D in the weeks around today.").arg(m_query));
        auto *padded = new QVBoxLayout;
        constexpr int emptyPadding = 12;
        padded->setContentsMargins(emptyPadding, emptyPadding, emptyPadding, emptyPadding);
        // The card's width is fixed, so is the height its words take: held, so a query long enough to take
        // them onto a second line is not cut to the first by a layout that kept the last height.
        m_empty->setFixedHeight(m_empty->heightForWidth(cardWidth - 2 * emptyPadding));
        padded->addWidget(m_empty);
        column->addLayout(padded);
        m_empty->show();
        m_seeAll->hide();
    } else {
        m_empty->hide();
        for (const Occurrence &occurrence : std::as_const(m_shown)) {
            auto *row = new BarResultRow(occurrence, m_column);
            // The row's click keeps its own copy of the occurrence, apart from the stored list,
            // which the next show call replaces.
            connect(row, &QAbstractButton::clicked, this, [this, occurrence] {
                if (m_onPick) m_onPick(occurrence);
            });
            column->addWidget(row);
            // Shown now, not at the layout's later turn, so the height below counts it.
            row->show();
            m_rows.append(row);
        }
        if (m_offerSeeAll) {
            auto *line = new QWidget(m_column);
            line->setFixedHeight(1);
            line->setObjectName(QStringLiteral("hairline"));
            column->addWidget(line);
            line->show();
            column->addWidget(m_seeAll);
            m_seeAll->show();
        } else {
            m_seeAll->hide();
        }
    }
    QLayout *layout = m_column->layout();
    // Drops the sizes cached for the previous content before the new height is asked for.
    layout->invalidate();
    const int height =
        layout->hasHeightForWidth() ? layout->heightForWidth(cardWidth) : layout->sizeHint().height();
    m_column->setGeometry(shadow, shadow, cardWidth, height);
    // The card sits 20 in from the left and top, and the bottom gets 6 more for the shadow's drop.
    // A column 88 high makes a panel 340 + 40 = 380 wide and 88 + 40 + 6 = 134 high.
    resize(cardWidth + 2 * shadow, height + 2 * shadow + resultsShadowDrop);
    update();
}

QRect BarSearchResults::card() const
{
    return m_column->geometry();
}

void BarSearchResults::place(const QPoint &topRight)
{
    // Takes off the shadow margin so that the card, not the panel, meets the point: for (1000, 50)
    // the panel moves to (640, 30), and the card spans 660 to 1000 with its top at 50.
    move(topRight.x() - cardWidth - shadow, topRight.y() - shadow);
}

void BarSearchResults::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(card());
    // A soft shadow: black at 0.14 spread over 14 points, 6 points down.
    constexpr int steps = 14;
    // The filled shapes overlap, so the darkness builds up towards the card. Each adds an alpha of
    // 5.1 * (1 - i / 15), cut to a whole number: 2 for i = 7 and 4 for i = 1.
    for (int i = steps; i >= 1; --i) {
        QPainterPath ring;
        ring.addRoundedRect(box.translated(0, resultsShadowDrop).adjusted(-i, -i, i, i), resultsRadius + i,
                            resultsRadius + i);
        painter.fillPath(ring,
                         QColor(0, 0, 0, int(255 * 0.14 * 2.0 / steps * (1.0 - qreal(i) / (steps + 1)))));
    }
    ChromePaint::rounded(painter, box, resultsRadius, ChromePaint::color(Theme::ground(), this),
                         ChromePaint::color(Theme::line(), this));
    // The hairline is a plain widget that only holds its place in the layout; its colour is
    // painted here, moved from the column's coordinates to the panel's.
    for (QWidget *child :
         m_column->findChildren<QWidget *>(QStringLiteral("hairline"), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            painter.fillRect(QRectF(child->geometry().translated(m_column->pos())),
                             ChromePaint::color(Theme::line(), this));
    }
}

} // namespace tessel::calendar
