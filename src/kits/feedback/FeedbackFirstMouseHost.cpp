/*
 * Wraps one content widget edge to edge without taking focus: a plain child when a parent is
 * given, otherwise a frameless tool window.
 */
#include "kits/feedback/FeedbackFirstMouseHost.h"

#include <QVBoxLayout>

namespace tessel {

FeedbackFirstMouseHost::FeedbackFirstMouseHost(QWidget *content, QWidget *parent)
    : QWidget(parent,
              parent ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_content(content)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a null content the layout simply stays empty.
    if (content) {
        content->setParent(this);
        layout->addWidget(content);
    }
}

} // namespace tessel
