/*
 * Shows usage counts for a chosen period and reads them on a worker. Showing the page, changing
 * the period and clearing all end in reload, which either empties the rows or starts a read whose
 * result comes back through a future watcher. Results pass through setRows, which stores them,
 * rebuilds the card and emits the signal. m_generation and m_cleared decide whether a result may
 * still be shown, and both are touched on the main thread alone.
 */
#include "calendar/settings/YourUsePage.h"

#include "calendar/look/Theme.h"
#include "calendar/settings/SettingsCard.h"
#include "calendar/settings/SettingsLine.h"
#include "calendar/settings/SettingsRowLabel.h"
#include "calendar/settings/SettingsSegment.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/WorkerPool.h"

#include <QButtonGroup>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int yourUseClearHeight = 48;
} // namespace

YourUsePage::YourUsePage(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("YourUsePage"));
    setAccessibleName(QStringLiteral("Your use"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    auto *columnHolder = new QWidget(page);
    columnHolder->setMaximumWidth(maxColumnWidth);
    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    outer->addStretch(1);
    // The 1:100:1 stretches give the column nearly the full width until it reaches its maximum;
    // the space beyond that is shared by the two sides, which centres it.
    outer->addWidget(columnHolder, 100);
    outer->addStretch(1);

    auto *periodRow = new QWidget(columnHolder);
    periodRow->setAccessibleName(QStringLiteral("Period"));
    auto *segments = new QHBoxLayout(periodRow);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(4);
    m_periods = new QButtonGroup(this);
    m_periods->setExclusive(true);
    const QList<QPair<QString, int>> choices{
        {QStringLiteral("Week"), week}, {QStringLiteral("Month"), month}, {QStringLiteral("Year"), year}};
    for (const auto &[title, days] : choices) {
        auto *button = new SettingsSegment(title, periodRow);
        button->setChecked(days == m_range);
        // The id is the period's length in days, so idClicked delivers a value setRange can use
        // directly: Month gives 30.
        m_periods->addButton(button, days);
        segments->addWidget(button, 1);
    }
    connect(m_periods, &QButtonGroup::idClicked, this, [this](int days) { setRange(days); });
    column->addWidget(periodRow);

    m_card = new SettingsCard(QStringLiteral("Counts"),
                              QStringLiteral("Kept on this ") + QLatin1String(Platform::deviceWord) +
                                  QStringLiteral(" only as a feature name and a time."),
                              columnHolder);
    column->addWidget(m_card);
    // No rows have been read yet, so this puts the empty-state row in the card until the first
    // reload answers.
    fillCard();

    auto *clear = new QPushButton(QStringLiteral("Clear your counts"), columnHolder);
    clear->setObjectName(QStringLiteral("clearCounts"));
    clear->setFlat(true);
    clear->setMinimumHeight(yourUseClearHeight);
    clear->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A destructive action: drawn in red.
    QPalette red = clear->palette();
    red.setColor(QPalette::ButtonText, QColor(0xD7, 0x3A, 0x31));
    clear->setPalette(red);
    connect(clear, &QPushButton::clicked, this, [this] { clearCounts(); });
    column->addWidget(clear);
    column->addStretch(1);
    setWidget(page);
}

void YourUsePage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Spontaneous show events come from the window system, such as a restored window; only a show
    // made by the application reads again.
    if (!event->spontaneous()) reload();
}

void YourUsePage::setRange(int days)
{
    // Clicking the period already in force starts no new read.
    if (days == m_range) return;
    m_range = days;
    // Needed for calls from code, since a click has already marked its button. setChecked does not
    // emit idClicked, so this does not come back here. A length without a button still becomes the
    // range but moves no mark.
    if (QAbstractButton *button = m_periods->button(days)) button->setChecked(true);
    reload();
}

void YourUsePage::clearCounts()
{
    Usage::clear();
    // Must be set before reload, which then takes its empty path instead of starting a read.
    m_cleared = true;
    reload();
}

void YourUsePage::reload()
{
    // Raised before the cleared check too, so a read still under way is outdated on either path.
    const quint64 generation = ++m_generation;
    if (m_cleared) {
        setRows({});
        return;
    }
    // For a week this goes back 7 * 86400 = 604800 seconds from now, not to a midnight.
    const QDateTime since = Clock::now().addSecs(-qint64(m_range) * 86400);
    auto *watcher = new QFutureWatcher<QList<QPair<QString, int>>>(this);
    // Connected before the future is set, so a read that finishes quickly is not missed. The
    // watcher is a child of the page, so its signal cannot reach a page already destroyed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Comes before the early return so that dropped answers free their watcher too. Deletion
        // is deferred because the watcher is still emitting.
        watcher->deleteLater();
        // A late answer for an old period, or one from before a clear, is dropped.
        if (generation != m_generation || m_cleared) return;
        setRows(watcher->result());
    });
    // The counts wait for the usage file's own queue.
    watcher->setFuture(WorkerPool::outside().run([since] { return Usage::counts(since); }));
}

void YourUsePage::setRows(const QList<QPair<QString, int>> &rows)
{
    m_rows = rows;
    fillCard();
    emit rowsChanged();
}

void YourUsePage::fillCard()
{
    // The old rows go first, so repeated fills replace the card's content instead of adding to it.
    for (QWidget *row : m_card->rows())
        delete row;
    if (m_rows.isEmpty()) {
        m_card->addRow(new SettingsRowLabel(QStringLiteral("Nothing counted yet")));
        return;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        // Separators stand only between rows: three counts get two lines.
        if (i > 0) m_card->addRow(new SettingsLine);
        m_card->addRow(
            new SettingsRowLabel(Usage::title(m_rows.at(i).first), QString::number(m_rows.at(i).second)));
    }
}

} // namespace tessel::calendar
