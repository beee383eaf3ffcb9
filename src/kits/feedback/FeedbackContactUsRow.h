#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessel {

class FeedbackRowButton;

// A single "Contact Us" row for a host: a press takes the snapshot (when the hub takes one) and then
// opens the composer sheet for praise; closing the sheet clears `open`. Main thread.
class FeedbackContactUsRow : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackContactUsRow(QWidget *parent = nullptr);

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] std::optional<QByteArray> snapshot() const { return m_snapshot; }
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }
    [[nodiscard]] FeedbackRowButton *button() const { return m_button; }

private:
    void press();
    void setOpen(bool open);

    FeedbackRowButton *m_button = nullptr;
    bool m_open = false;
    std::optional<QByteArray> m_snapshot;
    QPointer<QWidget> m_sheet;
};

} // namespace tessel
