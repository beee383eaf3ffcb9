#include "kits/update/RKUpdatesSettingsView.h"

#include "kits/update/RKUpdateCheck.h"
#include "kits/update/RKUpdateFeed.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessel {

RKUpdatesSettingsView::RKUpdatesSettingsView(const QString &appName, QWidget *parent)
    : QWidget(parent), m_appName(appName)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_check = new QPushButton(QStringLiteral("Check for Updates Now"), this);
    connect(m_check, &QPushButton::clicked, this, [] { RKUpdate::checkNow(true); });
    row->addWidget(m_check);
    row->addStretch(1);
    auto *version = new QLabel(RKUpdate::currentVersionString(), this);
    version->setTextFormat(Qt::PlainText);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(version);
}

} // namespace tessel
