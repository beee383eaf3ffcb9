/*
 * Builds the software update rows of a settings page and keeps them in step with one shared model.
 * Control runs in a circle: a click on a switch or button calls the model, the model's `changed`
 * signal calls `refresh`, and `refresh` rewrites the switches, the ready row and the status line
 * from the model. The view stores no setting of its own. The ink of the two quiet labels is
 * handled apart from that, at construction and on a palette change.
 */
#include "kits/update/RKUpdatesSettingsView.h"

#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateInk.h"
#include "kits/update/RKUpdateModel.h"
#include "kits/update/RKUpdatePrimaryButtonStyle.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateSwitch.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tessel {

namespace {

QFont rkRowsFont(const QFont &base, qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// A filled circle in `tint` with a white arrow pointing down: the ready row's symbol.
QPixmap rkReadySymbol(const QColor &tint, qreal scale)
{
    const int side = 18;
    // The pixmap has 18 x `scale` pixels a side, 36 at a scale of 2, and the device pixel ratio
    // set next lets the drawing below keep using coordinates from 0 to 18.
    QPixmap pixmap(QSize(side, side) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
    painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(9, 4.5), QPointF(9, 13));
    // The middle point is where the shaft ends, so the arrow's head and shaft meet at (9, 13).
    painter.drawPolyline(QPolygonF{QPointF(5.5, 9.5), QPointF(9, 13), QPointF(12.5, 9.5)});
    return pixmap;
}

// A label and its switch at the trailing end, the label naming the switch for assistive tools.
QWidget *rkSwitchRow(const QString &text, RKUpdateSwitch *toggle, const QFont &font, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *label = new QLabel(text, row);
    label->setFont(font);
    label->setWordWrap(true);
    label->setBuddy(toggle);
    // The switch has no text of its own, so without this name a screen reader would have only its
    // role and state to announce.
    toggle->setAccessibleName(text);
    line->addWidget(label, 1);
    // Adding the switch to the layout makes `row` its parent; until then it has no owner.
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// Creates the rows from top to bottom and binds them to the model afterwards. The switches start
// without a parent and `rkSwitchRow` hands each one to its row. The link to `changed` and the
// first `refresh` come last because `refresh` touches widgets from nearly every row and checks
// none of them for null.
RKUpdatesSettingsView::RKUpdatesSettingsView(const QString &appName, QWidget *parent)
    : QWidget(parent), m_appName(appName), m_model(RKUpdateModel::shared()), m_master(new RKUpdateSwitch),
      m_check(new RKUpdateSwitch), m_download(new RKUpdateSwitch), m_install(new RKUpdateSwitch),
      m_silent(new RKUpdateSwitch)
{
    auto *body = new QVBoxLayout(this);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(10);
    auto *heading = new QLabel(QStringLiteral("Software Update"), this);
    heading->setFont(rkRowsFont(font(), 13, QFont::Bold));
    body->addWidget(heading);

    body->addWidget(
        rkSwitchRow(QStringLiteral("Automatically keep ") + appName + QStringLiteral(" up to date"), m_master,
                    rkRowsFont(font(), 13), this));

    auto *group = new QWidget(this);
    auto *groupStack = new QVBoxLayout(group);
    // The 18 px come on top of the body's 16 px margin, which sets the four dependent switches 34
    // px in, below the master switch.
    groupStack->setContentsMargins(18, 0, 0, 0);
    groupStack->setSpacing(8);
    const QFont callout = rkRowsFont(font(), 12);
    groupStack->addWidget(
        rkSwitchRow(QStringLiteral("Automatically check for updates"), m_check, callout, group));
    groupStack->addWidget(
        rkSwitchRow(QStringLiteral("Automatically download updates"), m_download, callout, group));
    groupStack->addWidget(
        rkSwitchRow(QStringLiteral("Automatically install updates"), m_install, callout, group));
    groupStack->addWidget(
        rkSwitchRow(QStringLiteral("Install updates silently, even while I'm using ") + appName, m_silent,
                    callout, group));
    body->addWidget(group);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    auto *dividerBox = new QVBoxLayout;
    dividerBox->setContentsMargins(0, 2, 0, 2);
    dividerBox->addWidget(divider);
    body->addLayout(dividerBox);

    // One widget holds the symbol, the text and the button, so `refresh` can show or hide them
    // together, and the layout gives a hidden row no space.
    m_readyRow = new QWidget(this);
    auto *ready = new QHBoxLayout(m_readyRow);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(10);
    auto *symbol = new QLabel(m_readyRow);
    symbol->setPixmap(rkReadySymbol(RKUpdateExperience::accent(), devicePixelRatioF()));
    ready->addWidget(symbol);
    m_readyText = new QLabel(m_readyRow);
    m_readyText->setFont(callout);
    m_readyText->setTextFormat(Qt::PlainText);
    ready->addWidget(m_readyText);
    ready->addStretch(1);
    m_installButton = new QPushButton(QStringLiteral("Install and Relaunch"), m_readyRow);
    RKUpdatePrimaryButtonStyle::apply(m_installButton, RKUpdateExperience::accent());
    connect(m_installButton, &QPushButton::clicked, this, [this] { m_model.installPending(); });
    ready->addWidget(m_installButton);
    body->addWidget(m_readyRow);

    auto *checkRow = new QHBoxLayout;
    checkRow->setSpacing(12);
    m_checkButton = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload),
                                    QStringLiteral("Check for Updates Now"), this);
    connect(m_checkButton, &QPushButton::clicked, this, [this] { m_model.checkNow(); });
    checkRow->addWidget(m_checkButton);
    checkRow->addStretch(1);
    // Read once, as the running version stays the same while the page is open; `refresh` leaves
    // this label alone.
    m_version = new QLabel(RKUpdate::currentVersionString(), this);
    m_version->setFont(rkRowsFont(font(), 11));
    m_version->setTextFormat(Qt::PlainText);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    checkRow->addWidget(m_version);
    body->addLayout(checkRow);

    m_statusLine = new QLabel(this);
    m_statusLine->setFont(rkRowsFont(font(), 11));
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setWordWrap(true);
    body->addWidget(m_statusLine);

    // These use `clicked` and not `toggled`: setChecked() in `refresh` emits `toggled` but not
    // `clicked`, so updating the switches from the model never calls its setters again.
    connect(m_master, &QAbstractButton::clicked, this, [this](bool on) { m_model.setFullyAutomatic(on); });
    connect(m_check, &QAbstractButton::clicked, this, [this](bool on) { m_model.setAutoCheck(on); });
    connect(m_download, &QAbstractButton::clicked, this, [this](bool on) { m_model.setAutoDownload(on); });
    connect(m_install, &QAbstractButton::clicked, this, [this](bool on) { m_model.setAutoInstall(on); });
    connect(m_silent, &QAbstractButton::clicked, this, [this](bool on) { m_model.setSilentWhenActive(on); });
    connect(&m_model, &RKUpdateModel::changed, this, &RKUpdatesSettingsView::refresh);
    applyInk();
    refresh();
}

// Rewrites the page's changing parts from the model, whatever they showed before, so it can be
// called at any time once the widgets exist. A switch flips itself on a click, before the model is
// told; the next `refresh` sets it to the value the model really holds.
void RKUpdatesSettingsView::refresh()
{
    const RKUpdateModel &m = m_model;
    // A build without a signing key has no updater: the page says so and offers nothing to turn on.
    const bool updater = RKUpdate::builtInPublicKey().has_value();
    for (RKUpdateSwitch *toggle : {m_master, m_check})
        toggle->setEnabled(updater);
    m_checkButton->setEnabled(updater);
    m_master->setChecked(m.fullyAutomatic());
    m_check->setChecked(m.autoCheck());
    m_download->setChecked(m.autoDownload());
    m_install->setChecked(m.autoInstall());
    m_silent->setChecked(m.silentWhenActive());
    // Each switch needs the ones above it. With checking on, downloading off and installing on,
    // the download switch can be used, while the install switch is greyed but still drawn as on,
    // so the stored choice stays visible.
    m_download->setEnabled(updater && m.autoCheck());
    m_install->setEnabled(updater && m.autoCheck() && m.autoDownload());
    m_silent->setEnabled(updater && m.autoCheck() && m.autoDownload() && m.autoInstall());
    // Taken once, so the row's visibility and its text speak of the same version.
    const std::optional<QString> pending = m.pendingVersion();
    m_readyRow->setVisible(updater && pending.has_value());
    if (!updater) {
        m_statusLine->setText(QString::fromLatin1(RKUpdate::noUpdaterTitle) + QStringLiteral(". ") +
                              QString::fromLatin1(RKUpdate::noUpdaterText));
        // Leaves the ready text as it is, which does not show because the row was hidden above.
        return;
    }
    if (pending)
        m_readyText->setText(QStringLiteral("Update to v") + *pending + QStringLiteral(" is ready."));
    // A status sentence takes precedence; the last check is shown only while the status is empty.
    m_statusLine->setText(m.status().isEmpty() ? m.lastCheckedLine() : m.status());
}

void RKUpdatesSettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyInk();
}

void RKUpdatesSettingsView::applyInk()
{
    // Both labels must exist by now, which is why the constructor calls this only after the last
    // row is built.
    RKUpdateInk::applySecondary(m_version);
    RKUpdateInk::applySecondary(m_statusLine);
}

} // namespace tessel
