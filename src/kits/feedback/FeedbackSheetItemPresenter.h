#pragma once

#include "kits/feedback/FeedbackIntent.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace tessel {

// The composer sheet behind a host's intent-or-none (`item`). Setting an intent takes the snapshot
// first and then shows the sheet for that intent (`shown`); none closes it; closing the sheet sets the
// item to none. A later change overrides a snapshot still on its way. Owned by its host widget; main
// thread.
class FeedbackSheetItemPresenter : public QObject
{
    Q_OBJECT
public:
    explicit FeedbackSheetItemPresenter(QWidget *host);

    [[nodiscard]] std::optional<FeedbackIntent> item() const { return m_item; }
    void setItem(const std::optional<FeedbackIntent> &item);
    [[nodiscard]] std::optional<FeedbackIntent> shown() const { return m_shown; }
    [[nodiscard]] std::optional<QByteArray> snapshot() const { return m_snapshot; }
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }

signals:
    void itemChanged(std::optional<tessel::FeedbackIntent> item);
    void shownChanged(std::optional<tessel::FeedbackIntent> shown);

private:
    void setShown(const std::optional<FeedbackIntent> &shown);

    QWidget *m_host;
    std::optional<FeedbackIntent> m_item;
    std::optional<FeedbackIntent> m_shown;
    std::optional<QByteArray> m_snapshot;
    QPointer<QWidget> m_sheet;
    int m_request = 0;
};

} // namespace tessel
