#pragma once

#include <QPlainTextEdit>

namespace tessel {

// The composer's message editor: plain text without a frame or a background of its own, asking for
// 120 points of height and taking whatever more its column can spare. Main thread.
class FeedbackMessageEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int minimumHeight = 120;

    explicit FeedbackMessageEditor(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
};

} // namespace tessel
