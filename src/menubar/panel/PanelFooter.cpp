/*
 * Builds the footer once, in its constructor: an optional notice on top, then a block with the
 * button row and the version line. Each button's object name is its key for lookup, and for the
 * verbs and the gear also for hover. Their onHover reports to hoverChanged, which stores one key
 * and repaints the buttons; the face painters then ask washed whether to draw the wash. Clicks go
 * out through the callbacks or PanelActions.
 */
#include "menubar/panel/PanelFooter.h"

#include "kits/feedback/TesselCalendarFeedback.h"
#include "menubar/kit/FocusRing.h"
#include "menubar/kit/Mark.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelPaint.h"
#include "menubar/panel/PanelSymbols.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessel::menubar {

namespace {
QFont panelFooterVerbFont()
{
    return PanelPaint::font(12.5, QFont::DemiBold);
}

void panelFooterWash(QPainter &p, const QRectF &r)
{
    PanelPaint::roundRect(p, r, 7, Theme::card(), Theme::line(), 1);
}

// The version line: the mark, the product and version, the maker's name.
class PanelFooterVersion : public QWidget
{
public:
    explicit PanelFooterVersion(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Placed by hand, since this widget has no layout. The version text in paintEvent starts
        // at 8 + 12 + 6 = 26 to clear the mark, so the two must change together.
        auto *mark = new Mark(12, this);
        mark->setGeometry(8, 2, 12, 12);
    }
    QSize sizeHint() const override { return {340, 16}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont left = PanelPaint::font(10.5, QFont::Medium);
        const QFont right = PanelPaint::font(10.5);
        const QString maker = QStringLiteral("Kestrano Studios");
        const qreal makerWidth = PanelPaint::textWidth(maker, right) + 1;
        const qreal x = 8 + 12 + 6;
        PanelPaint::line(p, QRectF(width() - 8 - makerWidth, 0, makerWidth, height()), maker, right,
                         Theme::muted());
        // The maker's name keeps its full width and the version gives way. At a width of 340 with
        // makerWidth at 90, the maker spans 242 to 332 and the version gets 210, from 26 to 236,
        // which leaves the gap of 6.
        PanelPaint::line(p, QRectF(x, 0, std::max<qreal>(0, width() - 8 - makerWidth - 6 - x), height()),
                         PanelFooter::versionLine(), left, Theme::muted());
    }
};

// The alerts-off notice: the bell, the sentence and the "Turn on" capsule.
class PanelFooterNotice : public QWidget
{
public:
    explicit PanelFooterNotice(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The row's margins of 8 and the capsule's height of 26, as set in the footer's constructor.
    QSize sizeHint() const override { return {380, 8 + 26 + 8}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        PanelSymbols::draw(p, QStringLiteral("bell.slash"), QRectF(14, 0, 14, height()), 13, Theme::ink2());
        // The box is half the notice wide, so a long translation is elided instead of running on
        // under the capsule: at 380 it spans 36 to 226.
        PanelPaint::line(p, QRectF(14 + 14 + 8, 0, width() / 2.0, height()), tr("Meeting alerts are off"),
                         PanelPaint::font(12.5), Theme::ink());
    }
};
} // namespace

PanelFooter::PanelFooter(std::function<void()> close, bool alertsOff, std::function<void()> turnOn,
                         QWidget *parent)
    : QWidget(parent), m_alertsOff(alertsOff)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Decided here once: the flag does not change later, so showing or hiding the notice takes a
    // new footer.
    if (alertsOff) {
        m_notice = new PanelFooterNotice(this);
        auto *row = new QHBoxLayout(m_notice);
        row->setContentsMargins(14, 8, 14, 8);
        row->addStretch(1);
        const QString word = tr("Turn on");
        const QFont font = PanelPaint::font(12, QFont::DemiBold);
        auto *button = new PanelButton(
            QSize(int(std::ceil(PanelPaint::textWidth(word, font))) + 24, 26),
            [word, font](QPainter &p, const PanelButton &b) {
                const QRectF face = FocusRing::faceInside(b, QRectF(b.rect()));
                PanelPaint::roundRect(p, face, 8, b.isDown() ? Theme::accent().darker(108) : Theme::accent());
                PanelPaint::line(p, face, word, font, Theme::onAccent(), Qt::AlignCenter);
            },
            std::move(turnOn), m_notice);
        button->setObjectName(word);
        button->setText(word);
        button->setAccessibleName(tr("Turn on meeting alerts"));
        m_buttons.append(button);
        row->addWidget(button);
        column->addWidget(m_notice);
    }
    auto *block = new QWidget(this);
    auto *blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(6, 4, 6, 8);
    blockColumn->setSpacing(2);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    // Each action holds its own copy of `close`, which may be empty. The button is made as a child
    // of the footer and moves into the block when its row is added to the block's layout.
    buttons->addWidget(verb(QStringLiteral("Open Tessel Calendar"), [close] {
        if (close) close();
        PanelActions::openCalendar();
    }));
    buttons->addWidget(verb(QStringLiteral("Feedback"), [close] {
        if (close) close();
        TesselCalendarFeedback::open();
    }));
    buttons->addWidget(verb(QStringLiteral("Quit"), [] { PanelActions::quit(); }));
    // The stretch takes the spare width, which holds the verbs at the left and the gear at the
    // right edge.
    buttons->addStretch(1);
    const QString gearKey = QStringLiteral("gear");
    auto *gear = new PanelButton(
        QSize(32, 30),
        [this, gearKey](QPainter &p, const PanelButton &b) {
            // The wash is filled first, since it would cover the symbol if drawn after it.
            if (washed(gearKey)) panelFooterWash(p, QRectF(b.rect()));
            PanelSymbols::draw(p, QStringLiteral("gearshape"), QRectF(b.rect()), 15, Theme::accentInk());
        },
        [close] { PanelActions::openSettings(close); }, block);
    gear->setObjectName(gearKey);
    gear->setToolTip(tr("Settings (Ctrl+,)"));
    gear->setAccessibleName(tr("Settings"));
    gear->onHover = [this, gearKey](bool inside) { hoverChanged(gearKey, inside); };
    m_buttons.append(gear);
    buttons->addWidget(gear);
    blockColumn->addLayout(buttons);
    blockColumn->addWidget(new PanelFooterVersion(block));
    column->addWidget(block);
}

PanelButton *PanelFooter::verb(const QString &title, std::function<void()> action)
{
    const QFont font = panelFooterVerbFont();
    // The width is the title's, rounded up, plus 8 on either side: a title of 61.3 gives 62 + 16 =
    // 78.
    auto *button = new PanelButton(
        QSize(int(std::ceil(PanelPaint::textWidth(title, font))) + 16, 30),
        [this, title, font](QPainter &p, const PanelButton &b) {
            if (washed(title)) panelFooterWash(p, QRectF(b.rect()));
            PanelPaint::line(p, QRectF(b.rect()), title, font, Theme::accentInk(), Qt::AlignCenter);
        },
        std::move(action), this);
    button->setObjectName(title);
    // The painter draws the title itself; the text set here is what assistive tools read as the
    // button's name.
    button->setText(title);
    button->onHover = [this, title](bool inside) { hoverChanged(title, inside); };
    m_buttons.append(button);
    return button;
}

void PanelFooter::hoverChanged(const QString &key, bool inside)
{
    if (inside)
        m_hover = key;
    else if (m_hover == key)
        m_hover.reset();
    else
        return;
    // Two faces can change at once, the one losing the wash and the one gaining it, so the whole
    // list is repainted.
    for (PanelButton *b : m_buttons)
        b->update();
}

PanelButton *PanelFooter::button(const QString &key) const
{
    for (PanelButton *b : m_buttons)
        if (b->objectName() == key) return b;
    // Reached for an unknown key, and for the "Turn on" button when the notice was not built, so
    // callers must expect null.
    return nullptr;
}

QString PanelFooter::version()
{
    return QCoreApplication::applicationVersion();
}

QString PanelFooter::versionLine()
{
    // Without a version the line ends in the space after the name.
    return tr("Tessel Calendar ") + version();
}

void PanelFooter::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.fillRect(rect(), Theme::raised());
    // Drawn after the fill, which would otherwise hide this top edge.
    p.fillRect(QRectF(0, 0, width(), 1), Theme::line());
}

} // namespace tessel::menubar
