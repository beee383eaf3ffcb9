#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

// Holds a normal and a railed form of some content and shows one. A desktop window has no side rail,
// so the rail is never active and the normal form is what shows; the railed builder is kept, never
// called, so the layouts that use it keep one code path. Owned by its parent widget; main thread.
class RailAware : public QWidget
{
    Q_OBJECT

public:
    using Builder = std::function<QWidget *()>;

    RailAware(const Builder &normal, const Builder &railed, QWidget *parent = nullptr);

    [[nodiscard]] bool railActive() const { return m_railActive; }
    // The widget the shown builder made; owned by this view.
    [[nodiscard]] QWidget *content() const { return m_content; }

private:
    const bool m_railActive = false;
    QWidget *m_content = nullptr;
};

} // namespace tessel::calendar
