/*
 * Builds the time-zone card once, in the constructor, from finished rows: heading and hide button,
 * one line per row, then a foot that is either the add menu or the limit sentence. Clicks change
 * nothing in the card itself; they call the functions passed in, with a zone identifier for adding
 * and removing. The static helpers prepare the texts and the menu's choices from the same rows, so
 * what is shown, spoken and offered stays in step.
 */
#include "calendar/detail/ZonesCard.h"

#include "calendar/detail/CardPlate.h"
#include "calendar/detail/DetailSymbol.h"
#include "calendar/detail/Zones.h"
#include "calendar/invites/Hairline.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/TesselMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {

// The add menu's button face: the plus symbol and "Add a Time Zone".
class ZonesCardAddFace : public QWidget
{
public:
    explicit ZonesCardAddFace(QWidget *parent) : QWidget(parent)
    {
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // The title is painted, not held by a child label, so assistive technology learns it only
        // from this name.
        setAccessibleName(QString::fromLatin1(ZonesCard::addTitle));
        InvitePaint::followAppearance(this);
    }
    [[nodiscard]] QSize sizeHint() const override { return {200, 48}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint, so after a change between light and dark a repaint is enough to
        // pick up the right ink.
        const QColor ink = Theme::accentInk().resolve(this);
        DetailSymbol::draw(painter, QStringLiteral("plus.circle"), QRectF(0, 0, 20, height()), 17, ink);
        painter.setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        painter.setPen(ink);
        // The symbol's column is 20 wide and the text starts at 28, which leaves a gap of 8
        // between them.
        painter.drawText(QRect(28, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(ZonesCard::addTitle));
    }
};

} // namespace

// Child widgets belong to the card through Qt's parent chain, so the pointers kept in the members
// must not be deleted separately. Exactly one of `m_add` and `m_limit` is set; the other stays
// null, and callers of `addMenu` and `limitLabel` must check for that.
ZonesCard::ZonesCard(const QList<ZoneRow> &rows, std::function<void()> onHide,
                     std::function<void(const QString &)> onAdd,
                     std::function<void(const QString &)> onRemove, int stored, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(4, 0, 4, 0);
    QFont headFont = Theme::font(Theme::TextStyle::footnote, QFont::DemiBold);
    headFont.setPixelSize(12);
    headFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    QLabel *title = CardPlate::label(QString::fromLatin1(heading), headFont, Theme::accent(), this);
    title->setAccessibleName(QString::fromLatin1(heading));
    head->addWidget(title);
    head->addStretch(1);
    auto *hide = new QPushButton(QString::fromLatin1(hideTitle), this);
    hide->setFlat(true);
    hide->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
    hide->setMinimumHeight(44);
    hide->setCursor(Qt::PointingHandCursor);
    InvitePaint::tint(hide, Theme::accentInk());
    connect(hide, &QPushButton::clicked, this, [onHide] {
        // Calling an empty std::function throws, so the card can be built without handlers; the
        // add and remove clicks are guarded the same way.
        if (onHide) onHide();
    });
    m_hide = hide;
    head->addWidget(hide);
    column->addLayout(head);

    auto *box = new CardPlate(Theme::radius, true, this);
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 0, 16, 0);
    inner->setSpacing(0);
    int added = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ZoneRow &row = rows.at(i);
        if (row.removable) ++added;
        // Hairlines go before every line but the first; the one after the loop separates the rows
        // from the foot.
        if (i > 0) inner->addWidget(new Hairline(box));
        auto *line = new QWidget(box);
        line->setMinimumHeight(52);
        line->setAccessibleName(spoken(row));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(12);
        h->addWidget(row.daytime
                         ? new DetailSymbol(QStringLiteral("sun.max.fill"), 18, Theme::accent(), 22, line)
                         : new DetailSymbol(QStringLiteral("moon.fill"), 18, Theme::ink2(), 22, line));
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(CardPlate::label(row.city, Theme::font(Theme::TextStyle::body), Theme::ink(), line));
        if (row.note)
            names->addWidget(
                CardPlate::label(*row.note, Theme::font(Theme::TextStyle::caption), Theme::muted(), line));
        // The stretch of 1 gives spare width to the names, which pushes the span and any remove
        // button to the right edge.
        h->addLayout(names, 1);
        h->addSpacing(6);
        QFont digits = Theme::font(Theme::TextStyle::subheadline);
        h->addWidget(CardPlate::label(row.span + dayMark(row.dayShift), digits, Theme::ink2(), line));
        if (row.removable) {
            auto *remove = new QPushButton(line);
            remove->setFlat(true);
            remove->setFixedSize(44, 44);
            remove->setIcon(QIcon(QStringLiteral(":/icons/menu/minus.circle.svg")));
            remove->setIconSize(QSize(18, 18));
            remove->setAccessibleName(QStringLiteral("Remove ") + row.city);
            remove->setToolTip(QStringLiteral("Remove ") + row.city);
            // The identifier is copied because `row` refers into the caller's list, which need not
            // exist any more when the button is clicked.
            connect(remove, &QPushButton::clicked, this, [onRemove, id = row.id] {
                if (onRemove) onRemove(id);
            });
            m_removes.append(remove);
            h->addWidget(remove);
        }
        m_lines.append(line);
        inner->addWidget(line);
    }
    inner->addWidget(new Hairline(box));
    // The stored count wins over the counted lines, because an added city that is also the user's
    // zone has no removable line. With six stored and five removable lines the limit still
    // applies; counting lines would offer a seventh. Zero is a real count; only a negative number
    // means "count the lines".
    if (stored >= 0) added = stored;
    if (added < Zones::cap) {
        QList<CMItem> items;
        for (const QString &id : addable(rows)) {
            CMItem item(Zones::city(id), id);
            // The menu shows the city's name, but the action must hand over the identifier, since
            // that is what gets stored and looked up. It is captured by value because the loop
            // variable ends before any choice is made.
            item.action = [onAdd, id] {
                if (onAdd) onAdd(id);
            };
            items.append(item);
        }
        m_add = new TesselMenu({items}, new ZonesCardAddFace(box), menuWidth, std::nullopt, box);
        inner->addWidget(m_add);
    } else {
        m_limit =
            CardPlate::label(limitSentence(), Theme::font(Theme::TextStyle::footnote), Theme::muted(), box);
        m_limit->setWordWrap(true);
        m_limit->setMinimumHeight(48);
        inner->addWidget(m_limit);
    }
    column->addWidget(box);
}

QString ZonesCard::limitSentence()
{
    return QStringLiteral("Up to %1 added cities. Remove one to add another.").arg(Zones::cap);
}

QString ZonesCard::dayMark(int dayShift)
{
    // A negative number brings its own minus sign, a positive one needs the plus added: 1 gives "
    // +1", -1 gives " -1". Zero gives an empty text, so the span stands alone.
    if (dayShift > 0) return QStringLiteral(" +") + QString::number(dayShift);
    if (dayShift < 0) return QLatin1Char(' ') + QString::number(dayShift);
    return {};
}

QString ZonesCard::spoken(const ZoneRow &row)
{
    QStringList parts{row.city};
    // Absent pieces are left out, not added empty, so no doubled comma is read. An added city a
    // day ahead reads as city, span, "next day".
    if (row.note) parts.append(*row.note);
    parts.append(row.span);
    if (row.dayShift > 0) parts.append(QStringLiteral("next day"));
    if (row.dayShift < 0) parts.append(QStringLiteral("day before"));
    return parts.join(QStringLiteral(", "));
}

QStringList ZonesCard::addable(const QList<ZoneRow> &rows)
{
    QStringList out;
    for (const QString &id : Zones::offered()) {
        // Compares identifiers, not city names, and looks at all rows, so the user's own zone and
        // the event's zone are not offered either while they are shown.
        const bool shown =
            std::any_of(rows.begin(), rows.end(), [&id](const ZoneRow &row) { return row.id == id; });
        if (!shown) out.append(id);
    }
    return out;
}

} // namespace tessel::calendar
