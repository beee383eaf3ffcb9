#include "menubar/settings/PageContent.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace tessel::menubar {

PageContent::PageContent(QWidget *page, std::function<void()> rebuild)
    : m_page(page), m_rebuild(std::move(rebuild)), m_column(new QVBoxLayout(page))
{
    m_column->setContentsMargins(0, 0, 0, 0);
}

QVBoxLayout *PageContent::start()
{
    if (m_content) {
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
