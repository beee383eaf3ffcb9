/*
 * Lays out and paints the banner: a rounded body with a dot, a title above a countdown, an
 * optional join button and a close button. `setValues` stores the texts, rebuilds the join button
 * when its label changes, and calls `relayout`. That computes the positions and the shortened
 * texts, which `paintEvent` draws as they are. A change of text or height therefore has to pass
 * through `relayout` before the next paint.
 */
#include "menubar/alerts/BannerView.h"

#include "menubar/kit/AlertLook.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/kit/Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr qreal bannerLeading = 14;
constexpr qreal bannerTrailing = 8;
constexpr qreal bannerVertical = 10;
constexpr qreal bannerSpacing = 12;
constexpr qreal bannerMinGap = 6;
constexpr qreal bannerClose = 26;
// Shared by the painted body and `opaqueShape`, so that a window mask follows the same corners.
constexpr qreal bannerRadius = 16;

// The close button: the bundled "xmark" symbol in ink2, 26 by 26, no bezel.
class BannerCloseButton : public QAbstractButton
{
public:
    explicit BannerCloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        // A click must not move the keyboard focus to the banner.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(BannerView::tr("Dismiss reminder"));
        setFixedSize(int(bannerClose), int(bannerClose));
    }
    QSize sizeHint() const override { return QSize(int(bannerClose), int(bannerClose)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Static, so the symbol is loaded at the first paint and then shared by all close buttons.
        static QSvgRenderer symbol(QStringLiteral(":/icons/xmark.svg"));
        const qreal dpr = devicePixelRatioF();
        const int side = 11;
        // Sized in device pixels to stay sharp: at a ratio of 2 the image is 22 by 22. Setting the
        // ratio on it below makes it draw as 11 by 11 again.
        QImage glyph(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        {
            QPainter g(&glyph);
            g.setRenderHint(QPainter::Antialiasing);
            symbol.render(&g, QRectF(QPointF(0, 0), QSizeF(glyph.size())));
            // Keeps the symbol's coverage but replaces its colour, so the colours in the SVG do
            // not matter.
            g.setCompositionMode(QPainter::CompositionMode_SourceIn);
            g.fillRect(glyph.rect(), Theme::Alert::ink2());
        }
        glyph.setDevicePixelRatio(dpr);
        QPainter p(this);
        p.setOpacity(isDown() ? 0.6 : 1.0);
        p.drawImage(QPointF((width() - side) / 2.0, (height() - side) / 2.0), glyph);
    }
};
} // namespace

BannerView::BannerView(const QString &title, const QString &countdown,
                       const std::optional<QString> &joinLabel, const AlertActions &act, QWidget *parent)
    : QWidget(parent), m_act(act)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Created before `setValues`, which runs `relayout` and moves this button.
    m_close = new BannerCloseButton(this);
    // The action is looked up in `m_act` at the click, so the handler holds no copy of its own.
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_act.dismiss(); });
    setValues(title, countdown, joinLabel);
    resize(sizeHint());
}

QAbstractButton *BannerView::joinButton() const
{
    return m_join;
}

void BannerView::setValues(const QString &title, const QString &countdown,
                           const std::optional<QString> &joinLabel)
{
    m_title = title;
    m_countdown = countdown;
    // The button survives refreshes that change only the countdown, so a press in progress is not
    // cut off. The second test also rebuilds when the button's presence does not match the
    // label's.
    if (m_joinLabel != joinLabel || !m_join != !joinLabel) {
        if (m_join) {
            // Hidden at once because `deleteLater` waits for the event loop. Deferring the
            // deletion also allows this call to come from the button's own click.
            m_join->hide();
            m_join->deleteLater();
        }
        m_joinLabel = joinLabel;
        if (joinLabel) {
            PressStyle::Look look;
            look.font = AlertLook::font(12.5, QFont::DemiBold);
            look.text = Theme::Alert::onGold();
            look.fill = Theme::Alert::gold();
            look.padX = 12;
            look.padY = 6;
            m_join = new PressStyle(*joinLabel, look, this);
            connect(m_join, &QAbstractButton::clicked, this, [this] { m_act.join(); });
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            m_join->show();
        }
    }
    setAccessibleName(m_title.isEmpty() ? QStringLiteral("Event") : m_title);
    updateGeometry();
    // Called directly because new texts at an unchanged size bring no resize event.
    relayout();
    update();
}

QSize BannerView::sizeHint() const
{
    const qreal textH = QFontMetricsF(AlertLook::font(13.5, QFont::DemiBold)).height() + 2 +
                        QFontMetricsF(AlertLook::font(12.5, QFont::Normal)).height();
    // The tallest of the dot (8), the two text lines, the close button and the join button sets
    // the height. If the text is tallest at 34, the hint is 34 + 2 * 10 = 54. The width is fixed,
    // so long texts are shortened instead.
    qreal h = std::max<qreal>({8, textH, bannerClose});
    if (m_join) h = std::max<qreal>(h, m_join->sizeHint().height());
    return QSize(bannerWidth, int(std::ceil(h + 2 * bannerVertical)));
}

void BannerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void BannerView::relayout()
{
    const qreal w = bannerWidth;
    // Below the hinted height the content is centred for the hint, not for the smaller widget.
    const qreal h = std::max<qreal>(height(), sizeHint().height());
    const qreal mid = h / 2;
    // `right` is the free right edge. It moves left past each button, and what remains goes to the
    // text.
    qreal right = w - bannerTrailing;
    m_close->move(int(right - bannerClose), int(std::round(mid - bannerClose / 2)));
    right -= bannerClose;
    if (m_join) {
        const QSize s = m_join->sizeHint();
        right -= bannerSpacing;
        m_join->setGeometry(int(right - s.width()), int(std::round(mid - s.height() / 2.0)), s.width(),
                            s.height());
        right -= s.width();
    }
    right -= std::max(bannerSpacing, bannerMinGap);

    const qreal left = bannerLeading;
    // The centre of a dot of radius 4, so its left edge sits exactly on the leading margin.
    m_dot = QPointF(left + 4, mid);
    const qreal textX = left + 8 + bannerSpacing;
    // For a width of 380 without a join button, `right` is 380 - 8 - 26 - 12 = 334 and `textX` is
    // 14 + 8 + 12 = 34, which leaves 300. The lower bound of 0 covers a join button too wide to
    // leave any room.
    const qreal textW = std::max<qreal>(0, right - textX);
    const QFont titleFont = AlertLook::font(13.5, QFont::DemiBold);
    const QFont countdownFont = AlertLook::font(12.5, QFont::Normal);
    const qreal titleH = QFontMetricsF(titleFont).height();
    const qreal countdownH = QFontMetricsF(countdownFont).height();
    // Both lines and the gap of 2 are centred as one block. With heights 18 and 16 and `mid` at
    // 32, the title starts at 14 and the countdown at 34.
    const qreal top = mid - (titleH + 2 + countdownH) / 2;
    m_titleRect = QRectF(textX, top, textW, titleH);
    m_countdownRect = QRectF(textX, top + titleH + 2, textW, countdownH);
    const QString title = m_title.isEmpty() ? QStringLiteral("Event") : m_title;
    m_shownTitle = QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, textW);
    m_shownCountdown = QFontMetricsF(countdownFont).elidedText(m_countdown, Qt::ElideRight, textW);
}

QPainterPath BannerView::opaqueShape() const
{
    QPainterPath shape;
    // In the view's own coordinates and out to its full edge, without the half-pixel inset used in
    // painting. The panel moves it to the view's position.
    shape.addRoundedRect(QRectF(0, 0, bannerWidth, height()), bannerRadius, bannerRadius);
    return shape;
}

void BannerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel because a pen of width 1 is centred on its path. The outline then
    // fills the outermost pixel row instead of being half clipped.
    const QRectF r = QRectF(0, 0, bannerWidth, height()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, bannerRadius, bannerRadius);
    p.fillPath(shape, Theme::Alert::ground());
    QColor edge = Theme::Alert::gold();
    edge.setAlphaF(0.9f);
    p.setPen(QPen(edge, 1));
    p.drawPath(shape);

    p.setPen(Qt::NoPen);
    p.setBrush(Theme::Alert::gold());
    p.drawEllipse(m_dot, 4, 4);

    p.setFont(AlertLook::font(13.5, QFont::DemiBold));
    p.setPen(Theme::Alert::ink());
    // The single-line flag makes a line break in the title draw as a space, so it cannot run into
    // the countdown.
    p.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_shownTitle);
    p.setFont(AlertLook::font(12.5, QFont::Normal));
    p.setPen(Theme::Alert::ink2());
    p.drawText(m_countdownRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_shownCountdown);
}

} // namespace tessel::menubar
