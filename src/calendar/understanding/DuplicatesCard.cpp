#include "calendar/understanding/DuplicatesCard.h"

namespace tessel::calendar {

DuplicatesCard::DuplicatesCard(bool folds, QWidget *parent) : QWidget(parent), m_folds(folds)
{
    setObjectName(QStringLiteral("DuplicatesCard"));
    setVisible(false);
}

} // namespace tessel::calendar
