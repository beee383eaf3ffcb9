#pragma once

#include "kits/feedback/FeedbackIntent.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessel {

class FeedbackRewardLine;
class FeedbackRowButton;
class FeedbackSheetItemPresenter;

// A ready-made "Feedback" section for a host's settings: "Report a bug", "Share an idea", "Contact Us"
// and the rewards line. With the host's own item presenter (`external`) a row only sets its item; the
// section then opens nothing itself. Without one, a row takes the snapshot (when the hub takes one) and
// then opens the composer sheet for its intent (`ownIntent`); closing the sheet clears it. Coming on
// screen refreshes the rewards copy. Main thread.
class FeedbackSettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackSettingsSection(QWidget *parent = nullptr);
    explicit FeedbackSettingsSection(FeedbackSheetItemPresenter *external, QWidget *parent = nullptr);

    // A row's action.
    void open(FeedbackIntent intent);

    [[nodiscard]] std::optional<FeedbackIntent> ownIntent() const { return m_ownIntent; }
    [[nodiscard]] std::optional<QByteArray> snapshot() const { return m_snapshot; }
    [[nodiscard]] QWidget *sheet() const { return m_sheet; }
    [[nodiscard]] FeedbackRowButton *row(FeedbackIntent intent) const;
    [[nodiscard]] QLabel *header() const { return m_header; }
    [[nodiscard]] FeedbackRewardLine *rewardLine() const { return m_rewardLine; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setOwnIntent(const std::optional<FeedbackIntent> &intent);
    void applyInk();

    QPointer<FeedbackSheetItemPresenter> m_external;
    bool m_hasExternal = false;
    std::optional<FeedbackIntent> m_ownIntent;
    std::optional<QByteArray> m_snapshot;
    QPointer<QWidget> m_sheet;
    QLabel *m_header = nullptr;
    FeedbackRowButton *m_bug = nullptr;
    FeedbackRowButton *m_idea = nullptr;
    FeedbackRowButton *m_contact = nullptr;
    FeedbackRewardLine *m_rewardLine = nullptr;
    int m_request = 0;
};

} // namespace tessel
