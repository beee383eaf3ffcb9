#pragma once

#include "calendar/detail/CardGuest.h"

#include <QAbstractButton>
#include <QList>

#include <optional>

class QLabel;

namespace tessel::calendar {

class GuestFaces;

// The full card's guest summary: an optional title ("Invited by Ann"), then the first five faces,
// the count and tally line and a chevron that points down while the list is open. A click folds or
// unfolds the list (the card owns the flag). Main thread.
class GuestSummaryRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr const char *openHint = "Hides the guest list";
    static constexpr const char *foldedHint = "Shows every guest and their answer";

    GuestSummaryRow(const std::optional<QString> &title, const QList<CardGuest> &guests,
                    const QString &summary, bool open, QWidget *parent = nullptr);

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] GuestFaces *faces() const { return m_faces; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_open;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    GuestFaces *m_faces = nullptr;
    QWidget *m_chevron = nullptr;
};

} // namespace tessel::calendar
