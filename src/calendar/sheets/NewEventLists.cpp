/*
 * Builds the rows for saved drafts and templates afresh on each setLists call and turns clicks
 * into signals. Old sections are dropped, section() makes a heading and card for each list that
 * has entries, and the loops fill the card's layout. A draft travels back in its signal as its
 * text, a template as its index, so the owner must call setLists again after changing its lists to
 * keep rows and indexes in step.
 */
#include "calendar/sheets/NewEventLists.h"

#include "calendar/entry/EntryStore.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/look/ThemeLabel.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/sheets/SheetSurface.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
// A template row: the title over its time and place, the whole width clickable, with a context
// menu of one destructive item.
class ListsTemplateButton : public QAbstractButton
{
public:
    // With a second line: a template (title semibold over its line); without: a draft (at most two
    // lines of body text).
    ListsTemplateButton(const QString &title, const QString &line, QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // The two lines are separate labels, so the button itself carries both for assistive
        // technology; a draft has no second line and gets no trailing comma.
        setAccessibleName(line.isEmpty() ? title : title + QStringLiteral(", ") + line);
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 8, 0, 8);
        stack->setSpacing(2);
        auto *head = new ThemeLabel(
            title, Theme::font(Theme::TextStyle::body, line.isEmpty() ? QFont::Normal : QFont::DemiBold),
            Theme::ink(), this);
        head->setWordWrap(true);
        // A draft can be long: its wrapped label is capped at two line spacings plus 2 pixels, so
        // a spacing of 20 allows 42.
        if (line.isEmpty()) head->setMaximumHeight(head->fontMetrics().lineSpacing() * 2 + 2);
        head->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(head);
        if (!line.isEmpty()) {
            auto *sub = new ThemeLabel(line, Theme::font(Theme::TextStyle::caption), Theme::muted(), this);
            sub->setAttribute(Qt::WA_TransparentForMouseEvents);
            stack->addWidget(sub);
        }
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    std::function<void()> onDelete;

protected:
    // QAbstractButton leaves painting pure virtual, so a body is needed; it stays empty because
    // the child labels draw the content.
    void paintEvent(QPaintEvent *) override {}
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 52)); }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        QAction *remove = menu.addAction(QString::fromLatin1(NewEventLists::deleteTemplateTitle));
        QPointer<ListsTemplateButton> self(this);
        if (menu.exec(event->globalPos()) == remove && self && onDelete) onDelete();
    }
};
} // namespace

NewEventLists::NewEventLists(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);
}

// Only a timed template is resolved against the day; an all-day one needs no times. An all-day
// template with the place Hall gives "All day · Hall", and without a place just "All day".
QString NewEventLists::templateLine(const EventTemplate &t, const QDateTime &day)
{
    QStringList parts;
    if (t.allDay) {
        parts.append(QStringLiteral("All day"));
    } else {
        const ParsedEvent r = EntryStore::event(t, day, QTimeZone::systemTimeZone());
        parts.append(Format::span(r.start, r.end, QTimeZone::systemTimeZone()));
    }
    if (!t.place.isEmpty()) parts.append(t.place);
    return parts.join(QStringLiteral(" · "));
}

// Returns the box that owns the heading and card, and hands back through rows the layout to fill,
// so hiding or deleting the box takes the whole section with it. rows must not be null, as it is
// written without a check. Sections stack in the order of the calls.
QWidget *NewEventLists::section(const QString &title, QVBoxLayout **rows)
{
    auto *box = new QWidget(this);
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    QFont headFont = SheetLook::system(12, QFont::DemiBold);
    headFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    auto *heading = new ThemeLabel(title.toUpper(), headFont, Theme::accent(), box);
    heading->setContentsMargins(4, 0, 4, 0);
    heading->setAccessibleDescription(QStringLiteral("heading"));
    stack->addWidget(heading);
    auto *card = new SheetSurface(Theme::card(), Theme::line(), Theme::radius, box);
    *rows = new QVBoxLayout(card);
    (*rows)->setContentsMargins(16, 0, 16, 0);
    (*rows)->setSpacing(0);
    stack->addWidget(card);
    m_column->addWidget(box);
    return box;
}

void NewEventLists::setLists(const QStringList &drafts, const QList<EventTemplate> &templates,
                             const QDateTime &day)
{
    // This can run inside a click on one of these very rows, by way of a signal to the owner and
    // back, so the old sections are deleted later from the event loop rather than here. Hiding
    // them first takes them out of the layout at once.
    for (QWidget *old : {m_drafts, m_templates})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    m_drafts = m_templates = nullptr;
    m_draftButtons.clear();
    m_draftDeletes.clear();
    m_templateButtons.clear();

    if (!drafts.isEmpty()) {
        QVBoxLayout *rows = nullptr;
        m_drafts = section(QString::fromLatin1(draftsTitle), &rows);
        for (int i = 0; i < drafts.size(); ++i) {
            const QString draft = drafts.at(i);
            if (i > 0) rows->addWidget(SheetSurface::rule(m_drafts));
            auto *row = new QHBoxLayout;
            row->setSpacing(4);
            auto *restore = new ListsTemplateButton(draft, {}, m_drafts);
            restore->setMinimumHeight(48);
            connect(restore, &QAbstractButton::clicked, this, [this, draft] { emit restoreDraft(draft); });
            SheetButton::Look cross;
            cross.ink = Theme::muted();
            cross.symbolSize = 16;
            cross.minWidth = 44;
            cross.minHeight = 44;
            auto *remove = new SheetButton(QString(), QStringLiteral("xmark.circle"), cross, m_drafts);
            remove->setAccessibleName(QString::fromLatin1(deleteDraftLead) + draft);
            connect(remove, &QAbstractButton::clicked, this, [this, draft] { emit deleteDraft(draft); });
            row->addWidget(restore, 1);
            row->addWidget(remove);
            rows->addLayout(row);
            m_draftButtons.append(restore);
            m_draftDeletes.append(remove);
        }
    }
    if (!templates.isEmpty()) {
        QVBoxLayout *rows = nullptr;
        m_templates = section(QString::fromLatin1(templatesTitle), &rows);
        for (int i = 0; i < templates.size(); ++i) {
            if (i > 0) rows->addWidget(SheetSurface::rule(m_templates));
            auto *button = new ListsTemplateButton(templates.at(i).title, templateLine(templates.at(i), day),
                                                   m_templates);
            // The index is fixed when the row is built and matches the owner's list only until
            // that list changes.
            connect(button, &QAbstractButton::clicked, this, [this, i] { emit applyTemplate(i); });
            button->onDelete = [this, i] { emit deleteTemplate(i); };
            rows->addWidget(button);
            m_templateButtons.append(button);
        }
    }
    // With both lists empty the whole widget hides, so the parent layout leaves no gap for it.
    setVisible(m_drafts || m_templates);
}

} // namespace tessel::calendar
