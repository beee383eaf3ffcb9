#pragma once

#include "kits/feedback/FeedbackIntent.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace tessel {

// The composer sheet behind a host's yes/no (`isPresented`). A request takes the snapshot first, while
// the host is still in front, and only then shows the sheet (`shown`); withdrawing the request closes
// it, and closing the sheet withdraws the request. A later request or withdrawal overrides a snapshot
// still on its way. Owned by its host widget; main thread.
class FeedbackSheetPresenter : public QObject
{
    Q_OBJECT
public:
    FeedbackSheetPresenter(QWidget *host, FeedbackIntent intent);

    [[nodiscard]] bool isPresented() const { return m_isPresented; }
    void setIsPresented(bool presented);
    [[nodiscard]] FeedbackIntent intent() const { return m_intent; }
    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] std::optional<QByteArray> snapshot() const { return m_snapshot; }
    // The open sheet's top widget; none while not shown.
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }

signals:
    void isPresentedChanged(bool presented);
    void shownChanged(bool shown);

private:
    void setShown(bool shown);

    QWidget *m_host;
    FeedbackIntent m_intent;
    bool m_isPresented = false;
    bool m_shown = false;
    std::optional<QByteArray> m_snapshot;
    QPointer<QWidget> m_sheet;
    int m_request = 0;
};

} // namespace tessel
