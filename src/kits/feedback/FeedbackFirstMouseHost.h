#pragma once

#include <QWidget>

namespace tessel {

// The host the feedback banner is shown in: it shows without activating the program and takes no
// keyboard focus, so the first click on the banner acts at once while another program is in front.
// Main thread.
class FeedbackFirstMouseHost : public QWidget
{
    Q_OBJECT
public:
    // Takes `content` into itself.
    explicit FeedbackFirstMouseHost(QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
};

} // namespace tessel
