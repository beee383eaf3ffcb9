#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tessel::menubar {

// The content of a settings page that is built anew whenever what it shows changes. `start` swaps in
// a fresh content widget (the old one hidden and deleted later) and returns its column, 22 between
// cards; `finish` ends the column with a stretch, puts the content on the page, scrolls the page's
// scroll area back to where it was, and gives the keyboard focus back to the control that had it (the
// one of the same kind and name, else the one at the same place), so a person stays where they were;
// `schedule` asks for one rebuild on the next turn of the event loop, however many changes come
// before it, so a rebuild never runs inside the click that caused it. Lives as long as its page. Main
// thread.
class PageContent
{
public:
    PageContent(QWidget *page, std::function<void()> rebuild);

    QVBoxLayout *start();
    // The content widget `start` made, the parent of what the page puts in its column.
    [[nodiscard]] QWidget *widget() const { return m_content; }
    void finish();
    void schedule();

private:
    // Where the focus was in the old content: the control's class, accessible name and how many of
    // the same kind and name came before it, and its place among all focusable controls.
    struct FocusPlace
    {
        QString kind;
        QString name;
        int sameBefore = 0;
        int index = -1;
    };

    QWidget *m_page;
    std::function<void()> m_rebuild;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_cards = nullptr;
    bool m_queued = false;
    FocusPlace m_focus;
    // The scroll area around the page and how far it was scrolled when the rebuild began.
    QPointer<QScrollArea> m_scroll;
    int m_scrolled = -1;
};

} // namespace tessel::menubar
