#include "calendar/understanding/DuplicatesCard.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/understanding/DuplicateRow.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesControl.h"
#include "calendar/understanding/DuplicatesHeader.h"
#include "calendar/understanding/DuplicatesList.h"
#include "calendar/understanding/DuplicatesMark.h"
#include "calendar/understanding/DuplicatesPaint.h"
#include "platform/LocaleDates.h"
#include "platform/MotionPreference.h"
#include "platform/TabChain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace tessel::calendar {

namespace {
// Sidebar: 12 left and right, 8 on top. Agenda: 4 above and below.
const QMargins foldingHostMargins(12, 8, 12, 0);
const QMargins plainHostMargins(0, 4, 0, 4);

QString duplicatesCount(qsizetype count)
{
    return QLocale().toString(qint64(count));
}

// How often the events are shown: "twice" or "300 times" when each is shown as often, else their
// copies all told, "2,018 times in all".
QString timesText(const Duplicates::Shown &shown)
{
    if (shown.each == 2) return QStringLiteral("twice");
    if (shown.each > 2) return duplicatesCount(shown.each) + QStringLiteral(" times");
    return duplicatesCount(shown.times) + QStringLiteral(" times in all");
}

int heightAt(const QWidget *widget, int width)
{
    return width > 0 && widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                    : widget->sizeHint().height();
}
} // namespace

DuplicatesCard::DuplicatesCard(QWidget *parent) : DuplicatesCard(false, Duplicates::shared(), parent) {}

DuplicatesCard::DuplicatesCard(bool folds, QWidget *parent)
    : DuplicatesCard(folds, Duplicates::shared(), parent)
{
}

DuplicatesCard::DuplicatesCard(bool folds, Duplicates &finder, QWidget *parent)
    : QWidget(parent), m_finder(&finder), m_folds(folds)
{
    setObjectName(QStringLiteral("DuplicatesCard"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The content is placed by hand at the card's full height; the viewport clips it while the card
    // moves.
    m_viewport = new QWidget(this);
    m_content = new QWidget(m_viewport);
    m_list = new DuplicatesList(m_content);
    m_list->hide();
    // The focus ring drawn around a control moves with the list.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&finder, &Duplicates::pairsChanged, this, [this] { rebuild(true); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
        if ((from && isAncestorOf(from)) || (to && isAncestorOf(to))) update();
    });
    rebuild(false);
}

DuplicatesCard::~DuplicatesCard() = default;

QString DuplicatesCard::when(const Occurrence &occurrence, const QDateTime &now)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString day =
        Format::relative(occurrence.start, now, zone)
            .value_or(LocaleDates::formatSkeleton(occurrence.start, QStringLiteral("EEEEMMMd"), zone));
    if (occurrence.isAllDay) return day;
    return day + QStringLiteral(", ") + Format::span(occurrence.start, occurrence.end, zone);
}

QString DuplicatesCard::title(const Duplicates::Shown &shown, bool closed)
{
    const bool one = shown.events == 1;
    if (closed) {
        return (one ? QStringLiteral("One event")
                    : duplicatesCount(shown.events) + QStringLiteral(" events")) +
               QStringLiteral(" shown ") + timesText(shown);
    }
    // Two copies of one event need no count: the card's rows say as much.
    if (one) {
        return shown.each == 2 ? QLatin1String(oneEvent)
                               : QLatin1String(oneEvent) + QStringLiteral(" shown ") + timesText(shown);
    }
    return QStringLiteral("These look like ") + duplicatesCount(shown.events) + QStringLiteral(" events, ") +
           (shown.each > 0 ? QStringLiteral("each shown ") : QStringLiteral("shown ")) + timesText(shown);
}

QString DuplicatesCard::headerLabel(const Duplicates::Shown &shown, bool open)
{
    if (open) return QLatin1String(foldLabel);
    return QStringLiteral("Show the ") +
           (shown.events == 1 ? QStringLiteral("event") : QStringLiteral("events")) +
           QStringLiteral(" shown ") + timesText(shown);
}

QString DuplicatesCard::moreTitle(qsizetype count, bool expanded)
{
    if (expanded) return QLatin1String(showFewer);
    return QStringLiteral("Show ") + duplicatesCount(count - rowsBeforeMore) + QStringLiteral(" more");
}

QMargins DuplicatesCard::hostMargins() const
{
    return m_folds ? foldingHostMargins : plainHostMargins;
}

QRect DuplicatesCard::cardRect() const
{
    return rect().marginsRemoved(hostMargins());
}

QString DuplicatesCard::headerText() const
{
    if (m_header) return m_header->text();
    return m_plainTitle ? m_plainTitle->text() : QString();
}

void DuplicatesCard::toggleOpen()
{
    if (!m_folds) return;
    m_open = !m_open;
    // Opened again, the list starts at its first pair.
    m_list->verticalScrollBar()->setValue(0);
    rebuild(true);
}

void DuplicatesCard::toggleExpanded()
{
    m_expanded = !m_expanded;
    rebuild(true);
}

void DuplicatesCard::clearContent()
{
    // A row may be the sender of the click that changed the pairs: it goes after the click.
    m_list->clear();
    clearHeader();
    m_more = nullptr;
    m_rows.clear();
}

void DuplicatesCard::clearHeader()
{
    if (m_headerLine) {
        m_headerLine->hide();
        m_headerLine->deleteLater();
        m_headerLine = nullptr;
    }
    m_header = nullptr;
    m_plainTitle = nullptr;
}

void DuplicatesCard::buildHeader(const Duplicates::Shown &shown)
{
    if (m_folds) {
        m_header = new DuplicatesHeader(m_content);
        m_header->set(title(shown, !m_open), m_open ? 2 : 1, m_open);
        m_header->setAccessibleName(headerLabel(shown, m_open));
        connect(m_header, &QAbstractButton::clicked, this, &DuplicatesCard::toggleOpen);
        m_headerLine = m_header;
        return;
    }
    auto *header = new QWidget(m_content);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(headerSpacing);
    line->addWidget(
        new DuplicatesMark(QStringLiteral("square.on.square"), markSize, Theme::accentInk(), header), 0,
        Qt::AlignVCenter);
    m_plainTitle = DuplicatesPaint::label(
        title(shown, false), DuplicatesPaint::font(titleSize, QFont::DemiBold), Theme::ink(), true, header);
    line->addWidget(m_plainTitle, 1, Qt::AlignVCenter);
    m_headerLine = header;
}

void DuplicatesCard::rebuild(bool animate)
{
    const QList<Duplicates::Pair> pairs = m_finder ? m_finder->pairs() : QList<Duplicates::Pair>();
    // The header is made again, and the rows of pairs that changed: a focus one had goes to its new
    // twin, with its ring when it came from the keyboard. A pair answered from the keyboard is gone;
    // its button's focus goes to the same button of the pair that now stands in its place (or of the
    // last pair), so the person stays there. Only a focus the card holds now counts: the card's own
    // last focused child outlives the focus moving on out of it.
    const QWidget *focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused)) focused = nullptr;
    const bool headerFocused = m_header && focused == m_header;
    const bool moreFocused = m_more && focused == m_more;
    qsizetype rowFocused = -1;
    bool keepBothFocused = false;
    for (qsizetype i = 0; i < m_rows.size() && rowFocused < 0; ++i) {
        if (focused == m_rows[i]->showOnceButton() || focused == m_rows[i]->keepBothButton()) {
            rowFocused = i;
            keepBothFocused = focused == m_rows[i]->keepBothButton();
        }
    }
    const auto *control = qobject_cast<const DuplicatesControl *>(focused);
    const bool ring = control && control->keyboardFocused();
    const Qt::FocusReason reason = ring ? Qt::TabFocusReason : Qt::OtherFocusReason;
    // Held by the card meanwhile, so the controls going do not hand the focus on through the others
    // (and the list beside the card) before it comes back.
    if (focused) setFocus(Qt::OtherFocusReason);
    if (pairs.isEmpty()) {
        clearContent();
        m_spring.stop();
        m_animating = false;
        m_placedHeight = 0;
        hide();
        return;
    }
    // Rows whose pair stays as it was are kept, and the more button, so folding one copy of hundreds
    // makes no row again. Rows made on another day are made again: they name the day ("Tomorrow").
    const QDate today = Clock::now().toTimeZone(QTimeZone::systemTimeZone()).date();
    QHash<QString, DuplicateRow *> made;
    if (m_rowsDay == today) {
        for (DuplicateRow *row : std::as_const(m_rows))
            made.insert(row->pair().id, row);
    }
    m_rowsDay = today;
    DuplicatesButton *more = m_more;
    m_rows.clear();
    m_more = nullptr;
    clearHeader();
    const qsizetype count = pairs.size();
    // The header counts the events a person sees more than once; the rows and the more button, pairs.
    buildHeader(m_finder->shown());
    QList<DuplicatesList::Item> items;
    QList<QWidget *> fresh;
    if (shown()) {
        const qsizetype listed = m_expanded || count < 3 ? count : rowsBeforeMore;
        for (qsizetype i = 0; i < listed; ++i) {
            DuplicateRow *row = made.take(pairs[i].id);
            if (!row || !(row->pair() == pairs[i])) {
                row = new DuplicateRow(pairs[i], *m_finder, m_list->body());
                fresh << row;
            }
            m_rows << row;
            items.append(DuplicatesList::Item{row, {}});
        }
        if (count >= 3) {
            m_more = more;
            if (!m_more) {
                m_more = new DuplicatesButton(DuplicatesButton::Kind::text, QString(), m_list->body());
                connect(m_more, &QAbstractButton::clicked, this, &DuplicatesCard::toggleExpanded);
                fresh << m_more;
            }
            m_more->setText(moreTitle(count, m_expanded));
            items.append(DuplicatesList::Item{m_more, Qt::AlignLeft});
        }
    }
    // What is not listed again goes.
    m_list->setItems(items);
    // Shown now, not at the next turn of the event loop, so the height below counts them.
    m_headerLine->show();
    m_list->setVisible(shown());
    // What stays is tinted already; the palette's changes reach it through `changeEvent`.
    DuplicatesPaint::retint(m_headerLine);
    for (QWidget *widget : std::as_const(fresh))
        DuplicatesPaint::retint(widget);

    const bool wasShown = isVisible() && m_placedHeight > 0;
    // A card without a host is shown by whoever made it, never as a window of its own.
    if (parentWidget()) show();
    const int target = fittedHeight(cardRect().width());
    if (animate && wasShown && !MotionPreference::reduceMotion() && target != m_placedHeight) {
        const double from = m_animating ? m_height : double(m_placedHeight);
        m_animating = true;
        m_height = from;
        m_spring.start(
            from, target, Spring::Motion::response(springResponse, springDamping),
            [this](double value) {
                m_height = value;
                updateGeometry();
                placeContent();
            },
            [this] {
                m_animating = false;
                updateGeometry();
                placeContent();
            });
    } else {
        m_spring.stop();
        m_animating = false;
    }
    updateGeometry();
    placeContent();
    chainControls();
    // Given back once the content stands where it is drawn, so the list scrolls to the control.
    if (headerFocused && m_header) m_header->setFocus(reason);
    if (moreFocused && m_more) m_more->setFocus(reason);
    if (moreFocused && !m_more && m_header) m_header->setFocus(reason);
    if (rowFocused >= 0) {
        if (!m_rows.isEmpty()) {
            const DuplicateRow *row = m_rows[std::min(rowFocused, m_rows.size() - 1)];
            QWidget *same = keepBothFocused ? static_cast<QWidget *>(row->keepBothButton())
                                            : static_cast<QWidget *>(row->showOnceButton());
            same->setFocus(reason);
        } else if (m_more) {
            m_more->setFocus(reason);
        } else if (m_header) {
            m_header->setFocus(reason);
        }
    }
}

void DuplicatesCard::chainControls()
{
    // Controls made now join the window's chain at its end, after whatever the host made since the
    // card (its list of days, say): they go back where the card stands. Each row goes as one piece,
    // its buttons in their order inside it: a widget whose focus proxy is its child moves with its
    // children, where its buttons one by one would each cost Qt a look along the chain (hundreds of
    // rows of one event's copies). The row takes no focus of its own again after.
    QList<QWidget *> controls{m_header};
    for (DuplicateRow *row : std::as_const(m_rows)) {
        row->setFocusPolicy(Qt::TabFocus);
        row->setFocusProxy(row->showOnceButton());
        controls << row;
    }
    controls << m_more;
    TabChain::place(this, controls);
    for (DuplicateRow *row : std::as_const(m_rows)) {
        row->setFocusProxy(nullptr);
        row->setFocusPolicy(Qt::NoFocus);
    }
}

int DuplicatesCard::headerHeight(int width) const
{
    return m_headerLine ? heightAt(m_headerLine, width) : 0;
}

int DuplicatesCard::contentHeight(int width) const
{
    const int inner = width - 2 * padX;
    int height = 2 * padV() + headerHeight(inner);
    if (shown()) height += spacing + m_list->fullHeight(inner);
    return height;
}

int DuplicatesCard::fittedHeight(int width) const
{
    const int full = contentHeight(width);
    if (maximumHeight() >= QWIDGETSIZE_MAX) return full;
    // The header stays whole whatever the bound; the list takes what is left under it.
    const int bound = maximumHeight() - hostMargins().top() - hostMargins().bottom();
    const int header = 2 * padV() + headerHeight(width - 2 * padX);
    return std::clamp(bound, header, std::max(full, header));
}

int DuplicatesCard::leastHeight(int width) const
{
    if (!m_header && !m_plainTitle) return 0;
    const QMargins margins = hostMargins();
    const int inner = width - margins.left() - margins.right() - 2 * padX;
    int least = 2 * padV() + headerHeight(inner);
    // The first pair whole, at the width the list leaves its rows once it scrolls.
    if (shown() && !m_rows.isEmpty())
        least += spacing + heightAt(m_rows.first(), inner - m_list->verticalScrollBar()->sizeHint().width());
    return margins.top() + least + margins.bottom();
}

int DuplicatesCard::heightForWidth(int width) const
{
    if (!m_header && !m_plainTitle) return 0;
    const QMargins margins = hostMargins();
    const int inner = width - margins.left() - margins.right();
    const int body = m_animating ? int(std::lround(m_height)) : fittedHeight(inner);
    return margins.top() + body + margins.bottom();
}

QSize DuplicatesCard::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

QSize DuplicatesCard::minimumSizeHint() const
{
    return {hostMargins().left() + hostMargins().right() + 120, 0};
}

void DuplicatesCard::placeContent()
{
    const QRect card = cardRect();
    m_viewport->setGeometry(card);
    const int full = fittedHeight(card.width());
    m_content->setGeometry(0, 0, card.width(), full);
    if (m_headerLine) {
        const int inner = card.width() - 2 * padX;
        const int header = headerHeight(inner);
        m_headerLine->setGeometry(padX, padV(), inner, header);
        if (shown()) {
            const int top = padV() + header + spacing;
            m_list->place(QRect(padX, top, inner, std::max(0, full - top - padV())));
        }
    }
    m_placedHeight = m_animating ? int(std::lround(m_height)) : full;
    update();
}

void DuplicatesCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void DuplicatesCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        DuplicatesPaint::retint(this);
        update();
    }
}

void DuplicatesCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.fillPath(shape, Theme::card().resolve(palette()));
    // The border drawn inside the same shape.
    QPainterPath border;
    border.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    // The ring of a control focused from the keyboard, drawn here, clear of its text or capsule.
    if (auto *control = qobject_cast<DuplicatesControl *>(QApplication::focusWidget());
        control && isAncestorOf(control) && control->keyboardFocused()) {
        const QRectF ring = control->ringFrame().translated(control->mapTo(this, QPoint(0, 0)));
        // A control of the list that is scrolled partly out of view has its ring cut where it is.
        if (m_list->isAncestorOf(control)) {
            const QRect view(m_list->viewport()->mapTo(this, QPoint(0, 0)), m_list->viewport()->size());
            const int room = DuplicatesList::ringRoom;
            painter.setClipRect(view.adjusted(-room, -room, room, room));
        }
        DuplicatesPaint::drawFocusRing(painter, ring, control->ringRadius(),
                                       Theme::accent().resolve(palette()));
    }
}

QRect DuplicatesCard::headerReachRect() const
{
    if (!m_header) return {};
    const QRect header(m_header->mapTo(this, QPoint(0, 0)), m_header->size());
    return header.adjusted(0, -headerReach, 0, headerReach);
}

void DuplicatesCard::mousePressEvent(QMouseEvent *event)
{
    m_pressInReach = headerReachRect().contains(event->position().toPoint());
    if (m_pressInReach) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DuplicatesCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inReach = m_pressInReach && headerReachRect().contains(event->position().toPoint());
    m_pressInReach = false;
    if (inReach && m_header) {
        event->accept();
        m_header->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tessel::calendar
