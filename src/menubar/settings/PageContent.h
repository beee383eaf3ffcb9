#pragma once

#include <functional>

class QVBoxLayout;
class QWidget;

namespace tessel::menubar {

// The content of a settings page that is built anew whenever what it shows changes. `start` swaps in
// a fresh content widget (the old one hidden and deleted later) and returns its column, 22 between
// cards; `finish` ends the column with a stretch and puts the content on the page; `schedule` asks
// for one rebuild on the next turn of the event loop, however many changes come before it, so a
// rebuild never runs inside the click that caused it. Lives as long as its page. Main thread.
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
    QWidget *m_page;
    std::function<void()> m_rebuild;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_cards = nullptr;
    bool m_queued = false;
};

} // namespace tessel::menubar
