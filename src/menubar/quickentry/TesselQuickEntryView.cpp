/*
 * Lays out the quick-entry window's content: a header with the shortcut's keys, then either the
 * entry panel or a text about calendar access, and a room for notices. Each rise of the shared
 * model's open counter makes the view sync its store, read the access again and replace the panel.
 * After an add the window stays open for a while when the panel asks to close, and the delayed
 * close is dropped if another opening has begun. Changes of settings or appearance recolour the
 * labels and refresh the keys.
 */
#include "menubar/quickentry/TesselQuickEntryView.h"

#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/CalendarStore.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessel::menubar {

using namespace tessel::calendar;

namespace {
// The header's calendar symbol in the accent colour.
class QuickEntryBadge : public QWidget
{
public:
    explicit QuickEntryBadge(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolImage::draw(painter, QStringLiteral("calendar.badge.plus"), QRectF(rect()), 14,
                          Theme::accent().resolve(palette()));
    }
};

QFont quickEntryFont(const QFont &base, int pixels, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}
} // namespace

TesselQuickEntryView::TesselQuickEntryView(QWidget *parent)
    : QWidget(parent), m_store(std::make_unique<CalendarStore>())
{
    setObjectName(QStringLiteral("TesselQuickEntryView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(viewWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(10);
    // Together with the same constraint on the window's layout, this passes a change of the
    // content's height on to the window.
    m_column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(new QuickEntryBadge(this));
    auto *title = new QLabel(QString::fromLatin1(heading), this);
    title->setFont(quickEntryFont(font(), 13, QFont::DemiBold));
    title->setObjectName(QStringLiteral("QuickEntryHeading"));
    header->addWidget(title);
    header->addStretch(1);
    m_glyphs = new QLabel(this);
    m_glyphs->setFont(quickEntryFont(font(), 11, QFont::Medium));
    m_glyphs->setObjectName(QStringLiteral("QuickEntryGlyphs"));
    header->addWidget(m_glyphs);
    m_column->addLayout(header);

    m_access = new QLabel(QString::fromLatin1(accessText), this);
    m_access->setWordWrap(true);
    m_access->setFont(quickEntryFont(font(), 12, QFont::Normal));
    // 28 is the left and right margin of 14 each; the panel and the toast's room use the same
    // width.
    m_access->setFixedWidth(viewWidth - 28);
    m_column->addWidget(m_access);

    m_toastRoom = new QWidget(this);
    // Starts without height and hidden; refreshToast gives it its height when there is something
    // to show.
    m_toastRoom->setFixedSize(viewWidth - 28, 0);
    m_column->addWidget(m_toastRoom);
    m_toastRoom->hide();
    m_toast = new NoticeToast(Notice::shared(), m_toastRoom);
    connect(&Notice::shared(), &Notice::changed, this, [this] { refreshToast(); });

    TesselQuickEntryModel &model = TesselQuickEntryModel::shared();
    connect(&model, &TesselQuickEntryModel::opensChanged, this, [this] {
        // Access is read before the rebuild, which chooses between panel and text by it.
        m_store->syncPrefs();
        m_store->readAccess();
        rebuild();
    });
    connect(&model, &TesselQuickEntryModel::addedChanged, this, [this] { refreshToast(); });
    connect(m_store.get(), &CalendarStore::accessChanged, this, [this] { rebuild(); });
    // restyle also reads the shortcut's choice and status, so the keys in the header follow the
    // settings as the colours do.
    connect(&Defaults::standard(), &Defaults::changed, this, [this] { restyle(); });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { restyle(); });
    restyle();
    rebuild();
}

// Defined here, where CalendarStore is a complete type, as destroying the unique_ptr requires.
TesselQuickEntryView::~TesselQuickEntryView() = default;

QString TesselQuickEntryView::glyphs() const
{
    return m_glyphs->text();
}

bool TesselQuickEntryView::accessShown() const
{
    // isHidden looks at the label's own state, so the answer holds even while the window is not on
    // screen; isVisible would be false then.
    return !m_access->isHidden();
}

bool TesselQuickEntryView::toastShown() const
{
    return !m_toastRoom->isHidden() && !m_toast->isHidden();
}

bool TesselQuickEntryView::dark() const
{
    return Appearance::shared().isDark(
        Defaults::standard().stringOr(QStringLiteral("appearance"), QString()));
}

void TesselQuickEntryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing reads the access here; later openings read it through the model's
    // opensChanged.
    if (m_shownOnce) return;
    m_shownOnce = true;
    m_store->readAccess();
}

void TesselQuickEntryView::restyle()
{
    TesselTheme::activate(
        Defaults::standard().stringOr(QString::fromLatin1(TesselTheme::key), QStringLiteral("classic")));
    const bool isDark = dark();
    QPalette p = palette();
    p.setColor(QPalette::Window, Theme::ground().resolve(isDark));
    p.setColor(QPalette::WindowText, Theme::ink().resolve(isDark));
    setPalette(p);
    const auto ink = [isDark](QLabel *label, const DynamicColor &role) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, role.resolve(isDark));
        label->setPalette(lp);
    };
    // Found by the object name the constructor gave it. The lambda dereferences the result, so
    // both names must stay equal and the labels must exist before the first restyle.
    ink(findChild<QLabel *>(QStringLiteral("QuickEntryHeading")), Theme::ink());
    ink(m_glyphs, Theme::muted());
    ink(m_access, Theme::ink2());
    const Defaults &defaults = Defaults::standard();
    // No keys are shown for a shortcut this session cannot have.
    const bool unavailable = TesselQuickEntryModel::unavailable(
        defaults.stringOr(QString::fromLatin1(TesselQuickEntryModel::statusKey), QString()));
    // With the choice "opt-cmd-n" this shows "Ctrl+Alt+N"; "off" gives empty text through
    // symbols().
    m_glyphs->setText(unavailable ? QString()
                                  : TesselQuickEntryModel::symbols(defaults.stringOr(
                                        QString::fromLatin1(TesselQuickEntryModel::hotkeyKey),
                                        QString::fromLatin1(TesselQuickEntryModel::defaultHotkey))));
    update();
}

void TesselQuickEntryView::rebuild()
{
    const CalendarStore::Access access = m_store->access();
    // Write-only access is enough for the panel; any other value below full shows the text
    // instead.
    const bool allowed = access == CalendarStore::Access::full || access == CalendarStore::Access::writeOnly;
    m_access->setVisible(!allowed);
    if (m_panel) {
        // deleteLater waits for the event loop, so the old panel is hidden first: a hidden widget
        // takes no room in the layout beside its successor. Whatever the old panel held is dropped
        // with it.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (allowed) {
        m_panel = new QuickEntryPanel(
            *m_store, Clock::now(), [this] { closed(); },
            [this] {
                // Set on each add, also on a second one in the same opening, when setAdded(true)
                // changes nothing and emits nothing. closed() needs it set beforehand to tell an
                // add from a plain close.
                m_justAdded = true;
                TesselQuickEntryModel::shared().setAdded(true);
            },
            this);
        m_panel->setFixedWidth(viewWidth - 28);
        m_panel->setNotice([](const QString &text, std::function<void()> undo) {
            Notice::shared().show(text, std::move(undo));
        });
        // Index 0 is the header, so the panel goes right under it.
        m_column->insertWidget(1, m_panel);
        // A child created under a visible parent stays hidden until it is shown; before the first
        // showing, the parent's own show brings it up.
        if (isVisible()) m_panel->show();
    }
    refreshToast();
}

void TesselQuickEntryView::refreshToast()
{
    // The toast lies over the foot of a room of its own, which shows only after an add made in this
    // opening, while the notice lasts.
    const bool show = TesselQuickEntryModel::shared().added() && Notice::shared().text().has_value();
    m_toastRoom->setVisible(show);
    if (!show) return;
    // A toast without height counts as 1, so the room is at least the bottom margin plus 1. The
    // new height resizes the window, whose top edge the controller holds.
    m_toastRoom->setFixedHeight(std::max(1, m_toast->height()) + NoticeToast::bottomMargin);
}

// Without an add the window closes at once; after one it stays for addedStayMs so the notice can
// be seen.
void TesselQuickEntryView::closed()
{
    TesselQuickEntryModel &model = TesselQuickEntryModel::shared();
    if (!m_justAdded) {
        if (model.close) model.close();
        return;
    }
    // Cleared right away, so a second close request during the stay closes the window without
    // further delay.
    m_justAdded = false;
    const int opens = model.opens();
    ShellDelay::after(addedStayMs, this, [opens] {
        TesselQuickEntryModel &m = TesselQuickEntryModel::shared();
        // If the count was 3 at the add and the window is opened again before the delay ends, it
        // is 4 by now and the new opening is left alone.
        if (m.opens() == opens && m.added() && m.close) m.close();
    });
}

void TesselQuickEntryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool isDark = dark();
    QPainterPath shape;
    // The half-pixel inset puts the 1 px line on whole pixels: at a width of 100 the path runs
    // from 0.5 to 99.5, and the line covers 0 to 1 and 99 to 100. The radius equals the window's
    // cornerRadius, so outline and mask agree.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(shape, Theme::ground().resolve(isDark));
    painter.setPen(QPen(Theme::line().resolve(isDark), 1));
    painter.drawPath(shape);
}

} // namespace tessel::menubar
