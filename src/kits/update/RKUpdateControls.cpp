/*
 * Builds a column of labelled switches over the stored update settings and keeps the two in step.
 * A click writes the settings through the RKUpdate setters, then refresh() reads them back, so the
 * panel shows what the store holds rather than what was clicked. The status label has two sources:
 * refresh() puts the version string there, and the status hook installed at the end of the
 * constructor replaces it with each reported sentence.
 */
#include "kits/update/RKUpdateControls.h"

#include "kits/update/RKUpdateCheck.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateHooks.h"
#include "kits/update/RKUpdateInk.h"
#include "kits/update/RKUpdateState.h"
#include "kits/update/RKUpdateSwitch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

RKUpdateControls::RKUpdateControls(const QString &appName, QWidget *parent)
    : QWidget(parent), m_master(new RKUpdateSwitch(this)), m_check(new RKUpdateSwitch(this)),
      m_download(new RKUpdateSwitch(this)), m_install(new RKUpdateSwitch(this)),
      m_silent(new RKUpdateSwitch(this)), m_status(new QLabel(this)), m_appName(appName)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *heading = new QLabel(QStringLiteral("Software Update"), this);
    QFont bold = heading->font();
    bold.setPointSizeF(13);
    bold.setBold(true);
    heading->setFont(bold);
    stack->addWidget(heading);

    const auto addRow = [&](const QString &label, RKUpdateSwitch *toggle, bool master) {
        auto *row = new QHBoxLayout;
        auto *text = new QLabel(label, this);
        QFont font = text->font();
        font.setPointSizeF(12);
        text->setFont(font);
        text->setBuddy(toggle);
        toggle->setAccessibleName(label);
        row->addWidget(text);
        row->addStretch(1);
        row->addWidget(toggle);
        stack->addLayout(row);
        // `clicked` fires for a person's click but not for setChecked(), so refresh() can set the
        // switches without re-entering these slots.
        connect(toggle, &QAbstractButton::clicked, this,
                master ? &RKUpdateControls::masterToggled : &RKUpdateControls::anyToggled);
    };
    addRow(QStringLiteral("Automatically keep ") + appName + QStringLiteral(" up to date"), m_master, true);
    addRow(QStringLiteral("Automatically check for updates"), m_check, false);
    addRow(QStringLiteral("Automatically download updates"), m_download, false);
    addRow(QStringLiteral("Automatically install updates"), m_install, false);
    addRow(QStringLiteral("Install updates silently, even while I'm using ") + appName, m_silent, false);

    m_checkButton = new QPushButton(QStringLiteral("Check for Updates Now"), this);
    connect(m_checkButton, &QPushButton::clicked, this, [] { RKUpdate::checkNow(true); });
    stack->addWidget(m_checkButton, 0, Qt::AlignLeft);

    QFont small = m_status->font();
    small.setPointSizeF(11);
    m_status->setFont(small);
    // QLabel guesses at rich text by default; plain text shows any tag in a sentence as typed.
    m_status->setTextFormat(Qt::PlainText);
    RKUpdateInk::applySecondary(m_status);
    stack->addWidget(m_status);

    refresh();

    // Chains onto the status hook; the label shows each sentence a turn later.
    RKUpdate::setOnStatus(RKUpdate::chainedOnMain(RKUpdate::onStatus(), this,
                                                  [this](const QString &text) { m_status->setText(text); }));
}

void RKUpdateControls::refresh()
{
    const bool check = RKUpdate::autoCheck();
    const bool download = RKUpdate::autoDownload();
    const bool install = RKUpdate::autoInstall();
    m_check->setChecked(check);
    m_download->setChecked(download);
    m_install->setChecked(install);
    m_silent->setChecked(RKUpdate::silentWhenActive());
    m_master->setChecked(RKUpdate::fullyAutomatic());
    // Each switch needs the ones above it. With check on, download off and install stored as on,
    // m_install keeps its tick but is grey, and m_silent is grey too.
    m_download->setEnabled(check);
    m_install->setEnabled(check && download);
    m_silent->setEnabled(m_install->isEnabled() && install);
    m_status->setText(RKUpdate::currentVersionString());
}

void RKUpdateControls::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The ink was applied for the old palette, so a switch between light and dark needs it applied
    // again.
    if (event->type() == QEvent::PaletteChange) RKUpdateInk::applySecondary(m_status);
}

void RKUpdateControls::masterToggled()
{
    RKUpdate::setFullyAutomatic(m_master->isChecked());
    refresh();
}

void RKUpdateControls::anyToggled()
{
    // All four values are written whichever switch was clicked. A grey switch still reports its
    // tick, so turning check off writes download back as it stood instead of clearing it.
    RKUpdate::setAutoCheck(m_check->isChecked());
    RKUpdate::setAutoDownload(m_download->isChecked());
    RKUpdate::setAutoInstall(m_install->isChecked());
    RKUpdate::setSilentWhenActive(m_silent->isChecked());
    refresh();
}

} // namespace tessel
