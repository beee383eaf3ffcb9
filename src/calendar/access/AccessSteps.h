#pragma once

#include "calendar/access/AccessCard.h"

#include <QList>
#include <QStringList>

class QLabel;

namespace tessel::calendar {

// The numbered steps of an access screen on one card: each row a round accent badge with its number
// and the step's text, wrapping as needed.
class AccessSteps : public AccessCard
{
    Q_OBJECT
public:
    static constexpr int badgeSide = 26;
    static constexpr int rowSpacing = 12;
    static constexpr int padding = 16;

    explicit AccessSteps(const QStringList &steps, QWidget *parent = nullptr);
    [[nodiscard]] QStringList steps() const { return m_steps; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void applyColors() override;

private:
    QStringList m_steps;
    QList<QWidget *> m_badges;
    QList<QLabel *> m_texts;
};

} // namespace tessel::calendar
