/*
 * Lists the store's left-out files as pairs of wrapped text lines in a scroll area under a bar
 * with a Done button. `refresh` rebuilds all rows whenever the store's list changes, and leads to
 * `dismiss` when the list is empty. `dismiss` finds the sheet host through the parent widget, so
 * closing depends on where the sheet sits in the widget tree. The store is held by reference and
 * must outlive the sheet.
 */
#include "calendar/shell/LeftOutSheet.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/SheetBar.h"
#include "calendar/shell/SheetHost.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int leftOutBarHeight = 52;
constexpr int leftOutPad = 18;
constexpr int leftOutEntrySpacing = 12;
} // namespace

LeftOutSheet::LeftOutSheet(const CalendarStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("LeftOutSheet"));
    setAccessibleName(QString::fromLatin1(title));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new SheetBar(QString::fromLatin1(title), leftOutBarHeight, this);
    m_done = bar->done();
    connect(m_done, &QAbstractButton::clicked, this, &LeftOutSheet::dismiss);
    column->addWidget(bar);
    // The keyboard starts on Done; Tab goes nowhere else.
    setFocusProxy(m_done);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // Keeps the scroll area out of the Tab order, so that focus stays on Done.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(leftOutPad, 4, leftOutPad, leftOutPad);
    m_rows->setSpacing(leftOutEntrySpacing);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    connect(&store, &CalendarStore::leftOutFilesChanged, this, &LeftOutSheet::refresh);
    refresh();
}

LeftOutSheet *LeftOutSheet::present(SheetHost *host, const CalendarStore &store)
{
    // An empty list gives null too: the constructor's `refresh` would otherwise dismiss the sheet
    // before the host had it.
    if (!host || store.leftOutFiles().isEmpty()) return nullptr;
    auto *sheet = new LeftOutSheet(store);
    // The host keeps the callback, which may run after the sheet is gone; the guarded pointer is
    // null by then and nothing is closed.
    const QPointer<LeftOutSheet> guard(sheet);
    host->present(
        sheet,
        [host, guard] {
            if (guard) host->close(guard);
        },
        true);
    return sheet;
}

QString LeftOutSheet::why(const CalendarStore::LeftOut &file)
{
    QString reason = file.why;
    // Only the first letter changes: "it is damaged" in a readable file gives "Shown in part: It
    // is damaged". An empty reason skips this and takes the fixed sentence below.
    if (!reason.isEmpty()) reason.replace(0, 1, reason.left(1).toUpper());
    return (file.unreadable ? QStringLiteral("Not shown: ") : QStringLiteral("Shown in part: ")) +
           (reason.isEmpty() ? QStringLiteral("It cannot be read") : reason);
}

QStringList LeftOutSheet::entries() const
{
    return m_entries;
}

void LeftOutSheet::refresh()
{
    const QList<CalendarStore::LeftOut> &files = m_store.leftOutFiles();
    // Returns before the rows are cleared, so the last entries stay in place while the sheet
    // closes.
    if (files.isEmpty()) {
        dismiss();
        return;
    }
    // A layout item does not own its widget, so both are deleted. The stretch at the end has no
    // widget, and deleting null does nothing; it goes too, which is why it is added anew after the
    // loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_entries.clear();
    for (const CalendarStore::LeftOut &file : files) {
        auto *entry = new QWidget(m_list);
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto *path = new ChromeText(file.path, ChromePaint::font(13, QFont::Medium), Theme::ink(), entry);
        path->setWrap(true);
        auto *reason = new ChromeText(why(file), ChromePaint::font(12), Theme::ink2(), entry);
        reason->setWrap(true);
        // Aligned, so that each takes the height its wrapped lines need at the width it gets.
        lines->addWidget(path, 0, Qt::AlignTop);
        lines->addWidget(reason, 0, Qt::AlignTop);
        m_rows->addWidget(entry);
        m_entries.append(file.path + QLatin1Char('\n') + reason->text());
    }
    m_rows->addStretch(1);
    // The number of rows has changed, and with it the size hint, so the parent's layout has to ask
    // again.
    updateGeometry();
}

void LeftOutSheet::dismiss()
{
    // Without a host as direct parent, as when the sheet is used alone, it can only hide itself.
    if (SheetHost *host = qobject_cast<SheetHost *>(parentWidget())) {
        host->close(this);
        return;
    }
    hide();
}

QSize LeftOutSheet::sizeHint() const
{
    return {sheetWidth, heightForWidth(sheetWidth)};
}

int LeftOutSheet::heightForWidth(int width) const
{
    // The height of all rows at this width, margins included, with no upper bound. A sheet that
    // gets less height scrolls its list.
    const int list =
        m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(width) : m_rows->totalSizeHint().height();
    return leftOutBarHeight + list;
}

void LeftOutSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ChromePaint::color(Theme::ground(), this));
}

} // namespace tessel::calendar
