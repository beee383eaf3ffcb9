/*
 * Draws the banner's capsule and shadow and holds its symbol, texts and buttons. The reporter's
 * `phaseChanged` drives `refresh()`, which fills or hides the contents, and the two buttons call
 * back into the reporter. `capsuleRect()` is the one source for where the capsule is: painting
 * uses it, and the face carrying the child widgets is set to it on each resize and change of drop.
 * Cutting the reward line is queued, because it depends on widths the layout hands out later.
 */
#include "kits/feedback/FeedbackBannerView.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackBannerPanel.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "platform/Compositor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {
QFont bannerFont(double pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

QString bannerColour(const QColor &colour)
{
    // Keeps the alpha, in the #AARRGGBB form that style sheets read; opaque white becomes
    // #ffffffff.
    return colour.name(QColor::HexArgb);
}
} // namespace

QColor FeedbackBannerView::capsule()
{
    return QColor::fromRgbF(0.1f, 0.11f, 0.145f);
}

QColor FeedbackBannerView::subtitleInk()
{
    return QColor::fromRgbF(0.659f, 0.675f, 0.722f);
}

FeedbackBannerView::FeedbackBannerView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FeedbackBannerView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // The capsule's contents ride on one face, so the entrance moves them with the capsule.
    m_face = new QWidget(this);
    m_face->setObjectName(QStringLiteral("FeedbackBannerFace"));
    m_face->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(m_face);
    // Of the capsule's 54 px, the margins leave 34 for the contents, enough for the 28 px button
    // and the 26 px cross.
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);

    // Has no symbol name until `refresh()` sets one for the phase.
    m_icon = new FeedbackSymbol(
        QString(), 18, [] { return FeedbackLook::accent(); }, m_face);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new QLabel(m_face);
    m_title->setFont(bannerFont(13, QFont::DemiBold));
    FeedbackLook::setInk(m_title, Qt::white);
    // Ignoring the text's own width keeps a long title from widening the row; the labels take what
    // the symbol and the buttons leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle = new QLabel(m_face);
    m_subtitle->setFont(bannerFont(11, QFont::Normal));
    FeedbackLook::setInk(m_subtitle, subtitleInk());
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setMinimumWidth(40);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_tellUs = new QPushButton(QStringLiteral("Tell us"), m_face);
    m_tellUs->setObjectName(QStringLiteral("FeedbackBannerTellUs"));
    m_tellUs->setAccessibleName(QStringLiteral("Share an idea or report a problem"));
    m_tellUs->setFocusPolicy(Qt::NoFocus);
    m_tellUs->setCursor(Qt::PointingHandCursor);
    m_tellUs->setFont(bannerFont(13, QFont::DemiBold));
    connect(m_tellUs, &QPushButton::clicked, this, [] { FeedbackReporter::shared().act(); });
    row->addWidget(m_tellUs, 0, Qt::AlignVCenter);

    m_close = new FeedbackSymbol(
        QStringLiteral("xmark"), 12, [] { return QColor(255, 255, 255, 158); }, m_face);
    m_close->setObjectName(QStringLiteral("FeedbackBannerClose"));
    m_close->setAccessibleName(QStringLiteral("Dismiss"));
    m_close->setFixedSize(26, 26);
    connect(m_close, &QAbstractButton::clicked, this,
            [] { FeedbackReporter::shared().dismiss(QStringLiteral("user")); });
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    connect(&FeedbackReporter::shared(), &FeedbackReporter::phaseChanged, this, &FeedbackBannerView::refresh);
    // The view may be built when an offer is already running, whose signal has gone by, so the
    // present phase is read at once.
    refresh();
}

QString FeedbackBannerView::titleText() const
{
    // The title as the reporter gave it, kept apart from the label; it still holds the last one
    // after the offer ends.
    return m_fullTitle;
}

QSize FeedbackBannerView::minimumSizeHint() const
{
    // A reference width of 0 falls to the minimum capsule: 280 + 68 = 348 wide, and 108 high.
    return {FeedbackBannerPanel::panelWidth(0), FeedbackBannerPanel::panelHeight};
}

QRect FeedbackBannerView::capsuleRect() const
{
    // In a view 528 wide at rest this is 460 × 54 at (34, 12); at drop 64 its top is at -52, above
    // the view.
    return QRect(FeedbackBannerPanel::shadowSide, FeedbackBannerPanel::shadowTop - int(std::lround(m_drop)),
                 width() - 2 * FeedbackBannerPanel::shadowSide, FeedbackBannerPanel::capsuleHeight);
}

void FeedbackBannerView::setDrop(double drop)
{
    if (drop == m_drop) return;
    m_drop = drop;
    // The face moves along with the painted capsule; a repaint alone would leave the texts and
    // buttons behind.
    m_face->setGeometry(capsuleRect());
    update();
}

void FeedbackBannerView::refresh()
{
    const std::optional<FeedbackReporter::Trigger> phase = FeedbackReporter::shared().phase();
    const bool offering = phase.has_value();
    // Hidden one by one when the reporter is idle, as `paintEvent()` then draws no capsule under
    // them.
    for (QWidget *child :
         {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_subtitle),
          static_cast<QWidget *>(m_tellUs), static_cast<QWidget *>(m_close)})
        child->setVisible(offering);
    if (offering) {
        m_icon->setName(FeedbackReporter::symbol(*phase));
        m_fullTitle = FeedbackReporter::title(*phase);
        m_title->setText(m_fullTitle);
        const QColor accent = FeedbackLook::accent();
        // The height is 14 plus twice 7 of padding, 28, so the radius of 14 gives round ends. The
        // colours are written into the sheet here and last until the next refresh.
        m_tellUs->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                           " padding: 7px 14px; min-height: 14px; }"
                           " QPushButton:pressed { background: %3; }")
                .arg(bannerColour(accent), bannerColour(Feedback::accentInk(accent)),
                     bannerColour(accent.darker(115))));
        // Cut once the labels have their widths.
        QMetaObject::invokeMethod(
            this, [this] { elide(); }, Qt::QueuedConnection);
    }
    update();
}

void FeedbackBannerView::elide()
{
    const int room = std::max(0, m_subtitle->width());
    // Cuts from the whole line, not from what the label shows, so words come back when the banner
    // widens. The tool tip holds the full text.
    m_subtitle->setText(
        m_subtitle->fontMetrics().elidedText(QString::fromUtf8(subtitle), Qt::ElideRight, room));
    m_subtitle->setToolTip(QString::fromUtf8(subtitle));
}

void FeedbackBannerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The face is in no layout of this view, so it has to be placed by hand.
    m_face->setGeometry(capsuleRect());
    // Queued so that the face's layout can give the subtitle its new width first. With the view as
    // context, the call is dropped if the view is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this] { elide(); }, Qt::QueuedConnection);
}

void FeedbackBannerView::paintEvent(QPaintEvent *)
{
    if (!FeedbackReporter::shared().offering()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 px border falls on whole pixels. The shape is 53 high
    // and its radius 26.5.
    const QRectF shape = QRectF(capsuleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = shape.height() / 2;
    // Without a compositor the panel is masked to the capsule, so there is no room for a shadow.
    if (Compositor::running(screen())) {
        // A soft shadow 5 down: black at 0.45 spread over about 14 px.
        constexpr int rings = 14;
        // Filled shapes laid over each other, so the darkness adds up towards the capsule: the
        // outermost has alpha 1 of 255, the innermost 17. The widest reaches 14 px to the sides, 9
        // up and 19 down, inside the panel's shadow room of 34, 12 and 42; a larger spread must
        // keep to that.
        for (int i = rings; i >= 1; --i) {
            const double spread = i;
            QPainterPath ring;
            const QRectF r = shape.translated(0, 5).adjusted(-spread, -spread, spread, spread);
            ring.addRoundedRect(r, radius + spread, radius + spread);
            painter.fillPath(ring, QColor(0, 0, 0, int(0.45 * 255 * 0.16 * (1.0 - double(i) / (rings + 1)))));
        }
    }
    QPainterPath capsulePath;
    capsulePath.addRoundedRect(shape, radius, radius);
    // Painted after the rings, which also fill the area under the capsule.
    painter.fillPath(capsulePath, capsule());
    painter.setPen(QPen(QColor(255, 255, 255, int(0.14 * 255)), 1));
    painter.drawPath(capsulePath);
}

} // namespace tessel
