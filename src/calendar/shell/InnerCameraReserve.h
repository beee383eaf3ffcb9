#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

// Keeps controls clear of a camera housing in the screen's top edge: it builds its content for the
// width to keep clear at the trailing edge. A desktop screen has no housing, so the width is 0 and
// the content fills the reserve unchanged. Owned by its parent; main thread.
class InnerCameraReserve : public QWidget
{
    Q_OBJECT
public:
    using Content = std::function<QWidget *(qreal reserve)>;
    static constexpr qreal reserve = 0;

    explicit InnerCameraReserve(const Content &content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return m_content; }

private:
    QWidget *m_content = nullptr;
};

// Wraps `view` so that its trailing edge stays clear of the camera housing (by 0 points here).
InnerCameraReserve *tesselClearOfInnerCamera(QWidget *view);

} // namespace tessel::calendar
