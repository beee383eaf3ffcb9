#include "menubar/settings/PageContent.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace tessel::menubar {

namespace {
// The content's controls that take the keyboard, in the order Tab visits them.
QList<QWidget *> pageFocusables(QWidget *content)
{
    QList<QWidget *> out;
    for (QWidget *w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain())
        if (content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(content))
            out.append(w);
    return out;
}

// The scroll area whose content holds the page, or null.
QScrollArea *pageScrollArea(QWidget *page)
{
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w);
            area && area->widget() && area->widget()->isAncestorOf(page))
            return area;
    return nullptr;
}

QString pageFocusKind(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className());
}
} // namespace

PageContent::PageContent(QWidget *page, std::function<void()> rebuild)
    : m_page(page), m_rebuild(std::move(rebuild)), m_column(new QVBoxLayout(page))
{
    m_column->setContentsMargins(0, 0, 0, 0);
}

QVBoxLayout *PageContent::start()
{
    m_focus = {};
    m_scrolled = -1;
    if (m_content) {
        m_scroll = pageScrollArea(m_page);
        if (m_scroll) m_scrolled = m_scroll->verticalScrollBar()->value();
        // The window's focus child, also while a closing popover still holds the keyboard.
        QWidget *focused = m_page->window()->focusWidget();
        if (focused && m_content->isAncestorOf(focused)) {
            const QList<QWidget *> controls = pageFocusables(m_content);
            m_focus.kind = pageFocusKind(focused);
            m_focus.name = focused->accessibleName();
            m_focus.index = int(controls.indexOf(focused));
            for (QWidget *w : controls) {
                if (w == focused) break;
                if (pageFocusKind(w) == m_focus.kind && w->accessibleName() == m_focus.name)
                    ++m_focus.sameBefore;
            }
        }
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(m_page);
    m_cards = new QVBoxLayout(m_content);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(22);
    return m_cards;
}

void PageContent::finish()
{
    m_cards->addStretch(1);
    m_column->addWidget(m_content);
    // Shown now rather than on the layout's next turn, so the focus can go back at once.
    if (m_page->isVisible()) m_content->show();
    if (m_scroll && m_scrolled >= 0) {
        // Laid out now, so the scroll area knows the new height before it goes back to its place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_scroll->verticalScrollBar()->setValue(m_scrolled);
        m_scrolled = -1;
    }
    if (m_focus.index < 0) return;
    const QList<QWidget *> controls = pageFocusables(m_content);
    if (controls.isEmpty()) return;
    QWidget *target = nullptr;
    int same = 0;
    for (QWidget *w : controls)
        if (pageFocusKind(w) == m_focus.kind && w->accessibleName() == m_focus.name &&
            same++ == m_focus.sameBefore) {
            target = w;
            break;
        }
    if (!target) target = controls.at(std::min(m_focus.index, int(controls.size()) - 1));
    target->setFocus(Qt::OtherFocusReason);
    m_focus = {};
}

void PageContent::schedule()
{
    if (m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, m_page, [this] {
        m_queued = false;
        m_rebuild();
    });
}

} // namespace tessel::menubar
