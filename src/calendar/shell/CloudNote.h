#pragma once

#include "calendar/store/CloudFill.h"

#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeButton;
class ChromeText;

// The sidebar's note while accounts lag behind: "<n> event(s) filled in by Tessel Calendar" with
// "Got it", and "Tessel Calendar filled in events for <accounts> from your Tessel account while this
// computer's calendar catches up. It's automatic." on a soft accent card. Read as one element. Owned
// by the sidebar; main thread.
class CloudNote : public QWidget
{
    Q_OBJECT
public:
    explicit CloudNote(std::function<void()> onGotIt, QWidget *parent = nullptr);

    // The two lines for a lagging list.
    [[nodiscard]] static QString headline(const CloudFill::AccountList &behind);
    [[nodiscard]] static QString detail(const CloudFill::AccountList &behind);
    // The fingerprint of the lagging list: "Work=3,Home=1"; empty when none lags.
    [[nodiscard]] static QString behindKey(const CloudFill::AccountList &behind);

    void setBehind(const CloudFill::AccountList &behind);
    [[nodiscard]] ChromeText *headlineText() const { return m_headline; }
    [[nodiscard]] ChromeText *detailText() const { return m_detail; }
    [[nodiscard]] ChromeButton *gotItButton() const { return m_gotIt; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChromeText *m_headline;
    ChromeText *m_detail;
    ChromeButton *m_gotIt;
};

} // namespace tessel::calendar
