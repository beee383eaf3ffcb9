/*
 * Draws and operates one large button for a sign-in method, with a tile and mark, a wrapped title
 * and subtitle, an optional badge, and a chevron that gives way to a spinner. One geometry
 * calculation serves both the height reported to the layout and the painting, so the two agree for
 * a given width. Setters change a little state and ask for a repaint, and colours are resolved
 * during painting, so an appearance change needs only a repaint too. An accessibility adapter
 * offers the same press action and busy value to assistive tools.
 */
#include "kits/account/KestranoSignInRow.h"

#include "kits/account/GoogleGMark.h"
#include "platform/Appearance.h"
#include "platform/Platform.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {
constexpr int rowPadX = 14;
constexpr int rowPadY = 12;
constexpr int rowSpacing = 12;
constexpr int rowSpacerMin = 8;
constexpr int rowTextGap = 2;
constexpr int rowBadgeGap = 6;
constexpr int rowSymbolSize = 20;
constexpr int rowTrailingSize = 16;
constexpr int rowChevronSize = 12;
// Twelve steps of 80 ms make one turn of the spinner last 960 ms.
constexpr int rowSpinFrameMs = 80;
constexpr int rowSpinSteps = 12;

QString rowSymbolFile(KestranoSignInMethod method)
{
    switch (method) {
    case KestranoSignInMethod::link:
        return QStringLiteral(":/icons/account/envelope.fill.svg");
    case KestranoSignInMethod::apple:
        return QStringLiteral(":/icons/account/apple.logo.svg");
    case KestranoSignInMethod::passkey:
        return QStringLiteral(":/icons/account/person.badge.key.fill.svg");
    case KestranoSignInMethod::password:
        return QStringLiteral(":/icons/account/ellipsis.rectangle.svg");
    // Google has no symbol file because its mark is painted by its own code.
    case KestranoSignInMethod::google:
        break;
    }
    return {};
}

// Draws a black-on-white symbol file in `tint`, centred in `box`: black is ink, white is a cut-out.
void rowDrawSymbol(QPainter &painter, const QString &file, const QRectF &box, const QColor &tint)
{
    QSvgRenderer renderer(file);
    // A file that is missing or unreadable leaves the box empty and the rest of the row intact.
    if (!renderer.isValid()) return;
    qreal dpr = 1;
    if (painter.device()) dpr = std::max<qreal>(1, painter.device()->devicePixelRatioF());
    // Renders at device resolution so the symbol stays sharp: a 20-unit box at a ratio of 2 gives
    // a 40-pixel image, drawn back at 20 units.
    const int pixels = std::max(1, int(std::ceil(std::min(box.width(), box.height()) * dpr)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image's pixels are read and rewritten.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, pixels, pixels));
    }
    const QColor ink = tint.toRgb();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Premultiplied channels are darkened by their alpha, which would make soft edges seem
            // to hold more ink than they do, so the true colour is restored first.
            const QColor source = QColor::fromRgba(qUnpremultiply(line[x]));
            // Opaque black gives 1 × (1 − 0) = 1 and opaque white gives 0, each scaled by the
            // tint's own alpha; greys fall in between and keep the edges smooth.
            const double coverage = source.alphaF() * (1.0 - source.lightnessF()) * ink.alphaF();
            line[x] =
                qPremultiply(qRgba(ink.red(), ink.green(), ink.blue(), int(std::lround(coverage * 255))));
        }
    }
    image.setDevicePixelRatio(dpr);
    const qreal side = pixels / dpr;
    painter.drawImage(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), image);
}

// A title wrapped at a width: its height, and its last line's width and middle.
struct RowTitleLines
{
    qreal height = 0;
    qreal lastWidth = 0;
    qreal lastMiddle = 0;
};

RowTitleLines rowTitleLines(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    RowTitleLines lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines.height));
        lines.lastWidth = line.naturalTextWidth();
        lines.lastMiddle = lines.height + line.height() / 2.0;
        lines.height += line.height();
    }
    layout.endLayout();
    return lines;
}

// Multiplies instead of replacing, so a colour that is already translucent stays in proportion:
// 0.5 scaled by 0.06 becomes 0.03.
QColor rowWithAlpha(QColor color, double alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// A button with the row's value ("Signing in") and its press action.
class KestranoSignInRowAccessible : public QAccessibleWidget
{
public:
    explicit KestranoSignInRowAccessible(KestranoSignInRow *row) : QAccessibleWidget(row, QAccessible::Button)
    {
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return static_cast<KestranoSignInRow *>(widget())->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // A row that is turned off offers no press, and doAction() checks again in case the state
        // changed after the names were read.
        if (widget()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && widget()->isEnabled()) {
            // Goes through the button's own click, so the same signal fires as for the mouse.
            static_cast<KestranoSignInRow *>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Qt asks the factory about other classes too; null leaves those to their usual interfaces. The
// string must match the class's full name with its namespace, or the rows lose their adapter.
QAccessibleInterface *rowAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tessel::KestranoSignInRow") && object)
        return new KestranoSignInRowAccessible(static_cast<KestranoSignInRow *>(object));
    return nullptr;
}
} // namespace

KestranoSignInRow::KestranoSignInRow(KestranoSignInMethod method, QWidget *parent)
    : QAbstractButton(parent), m_method(method), m_accent(Platform::rgb(0x0A84FF))
{
    // A function-local static installs the factory with the first row and not again for later
    // ones.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Tab can reach the row, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover shade needs.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Wrapped text makes the height depend on the width, so the layout has to ask
    // heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_spin.setInterval(rowSpinFrameMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % rowSpinSteps;
        update();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    refreshAccessibleTexts();
}

void KestranoSignInRow::setLast(bool last)
{
    if (m_last == last) return;
    m_last = last;
    refreshAccessibleTexts();
    // The badge takes room from the title, which may then wrap onto another line and make the row
    // taller.
    updateGeometry();
    update();
}

void KestranoSignInRow::setBusy(bool busy)
{
    // Repeated calls with the same value neither restart the spinner nor announce the value again.
    if (m_busy == busy) return;
    m_busy = busy;
    if (busy)
        m_spin.start();
    else
        m_spin.stop();
    // Sent after `m_busy` has changed, because accessibleValue() derives the announced text from
    // it.
    QAccessibleValueChangeEvent event(this, accessibleValue());
    QAccessible::updateAccessibility(&event);
    update();
}

void KestranoSignInRow::setAccent(const QColor &accent)
{
    m_accent = accent;
    update();
}

QString KestranoSignInRow::accessibleValue() const
{
    return m_busy ? signingInValue : QString();
}

DynamicColor KestranoSignInRow::primary()
{
    return Platform::dynamic(0x1D1D1F, 0xF5F5F7);
}

DynamicColor KestranoSignInRow::secondary()
{
    return Platform::dynamic(0x6E6E73, 0xA1A1A6);
}

DynamicColor KestranoSignInRow::ground()
{
    return Platform::dynamic(0xFFFFFF, 0x1E1E20);
}

DynamicColor KestranoSignInRow::failureRed()
{
    return Platform::dynamic(0xD70015, 0xFF6961);
}

QFont KestranoSignInRow::font(int pixelSize, QFont::Weight weight)
{
    QFont result = QApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

// The button's text is set although the painting takes the title straight from the method; the
// accessible name also carries the last-time note, which sighted users get from the badge.
void KestranoSignInRow::refreshAccessibleTexts()
{
    const QString title = KestranoSignInMethods::title(m_method);
    setText(title);
    setAccessibleName(m_last ? title + usedLastTimeSuffix : title);
    setAccessibleDescription(KestranoSignInMethods::subtitle(m_method));
}

// Works from left to right for the widths, then from the texts' heights to the row's height, and
// last places everything around the vertical middle.
KestranoSignInRow::Geometry KestranoSignInRow::geometryFor(int width) const
{
    Geometry geometry;
    const QFont titleFont = font(bodySize, QFont::DemiBold);
    const QFontMetricsF subtitleMetrics(font(footnoteSize));
    const QFontMetricsF badgeMetrics(font(captionSize, QFont::DemiBold));
    const qreal textLeft = rowPadX + tileSize + rowSpacing;
    const qreal trailingLeft = width - rowPadX - rowTrailingSize;
    // At a width of 400 the trailing box starts at 370; taking off the gaps of 32 and the text's
    // left edge leaves 312 less the tile's size. The floor of 40 keeps the wrapping width positive
    // in a very narrow row.
    const qreal textWidth =
        std::max<qreal>(40, trailingLeft - rowSpacing - rowSpacerMin - rowSpacing - textLeft);

    QSizeF badge;
    // The extra 12 and 4 are the capsule's padding, 6 at each side and 2 above and below. Without
    // a badge the size stays invalid with a height of -1, so the maximum below falls to the title.
    if (m_last)
        badge = QSizeF(std::ceil(badgeMetrics.horizontalAdvance(lastTimeBadge)) + 12,
                       std::ceil(badgeMetrics.height()) + 4);
    const qreal titleRoom = m_last ? std::max<qreal>(20, textWidth - badge.width() - rowBadgeGap) : textWidth;
    // The title wraps in the room the badge leaves; the badge follows its last line.
    const RowTitleLines title = rowTitleLines(KestranoSignInMethods::title(m_method), titleFont, titleRoom);
    // The huge height lets the subtitle wrap as often as it needs; only the resulting height is
    // used.
    const QRectF subtitleBounds = subtitleMetrics.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap,
                                                               KestranoSignInMethods::subtitle(m_method));
    const qreal titleHeight = std::max<qreal>(std::ceil(title.height), badge.height());
    const qreal textHeight = titleHeight + rowTextGap + std::ceil(subtitleBounds.height());
    // The taller of tile and text decides, plus 12 of padding above and below, but never less than
    // the minimum height.
    geometry.height =
        int(std::max<qreal>(minimumHeight, rowPadY * 2 + std::max<qreal>(tileSize, textHeight)));

    const qreal middle = geometry.height / 2.0;
    geometry.tile = QRectF(rowPadX, middle - tileSize / 2.0, tileSize, tileSize);
    const qreal textTop = middle - textHeight / 2.0;
    // When the badge is taller than the title, the title is centred in the shared height: 18
    // inside 20 moves it down by 1.
    geometry.title = QRectF(textLeft, textTop + (titleHeight - std::ceil(title.height)) / 2.0, titleRoom,
                            std::ceil(title.height));
    // Rounding puts the capsule on whole coordinates.
    if (m_last)
        geometry.badge = QRectF(std::round(textLeft + title.lastWidth + rowBadgeGap),
                                std::round(geometry.title.top() + title.lastMiddle - badge.height() / 2.0),
                                badge.width(), badge.height());
    geometry.subtitle =
        QRectF(textLeft, textTop + titleHeight + rowTextGap, textWidth, std::ceil(subtitleBounds.height()));
    geometry.trailing =
        QRectF(trailingLeft, middle - rowTrailingSize / 2.0, rowTrailingSize, rowTrailingSize);
    return geometry;
}

QSize KestranoSignInRow::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QSize KestranoSignInRow::minimumSizeHint() const
{
    // Reserves 120 for the text beside the fixed parts, which comes to 196 plus the tile's size.
    return {rowPadX * 2 + tileSize + rowSpacing * 2 + rowSpacerMin + rowTrailingSize + 120, minimumHeight};
}

int KestranoSignInRow::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

void KestranoSignInRow::paintEvent(QPaintEvent *)
{
    const bool dark = Appearance::shared().isDark();
    const bool apple = m_method == KestranoSignInMethod::apple;
    const Geometry geometry = geometryFor(width());
    const QColor primaryColor = primary().resolve(dark);
    // The Apple row stands out: black on white in the dark, white on black in the light.
    const QColor text = apple ? (dark ? QColor(Qt::black) : QColor(Qt::white)) : primaryColor;
    const QColor fill =
        apple ? (dark ? QColor(Qt::white) : QColor(Qt::black)) : rowWithAlpha(primaryColor, 0.06);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The row whose sign-in runs is turned off like the others but stays at full strength, so it
    // stands out.
    if (!isEnabled() && !m_busy) painter.setOpacity(0.45);
    // Inset by 1 so the focus ring fits: its line is centred 1.5 from the edge and 2 wide,
    // covering 0.5 to 2.5.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    // Hovered only while the pointer is really over it: rows that moved under a still pointer are not.
    const bool hovered = underMouse() && rect().contains(mapFromGlobal(QCursor::pos()));
    // Laid over the fill as a second translucent coat, stronger while pressed than while hovered.
    if (isEnabled() && (isDown() || hovered))
        painter.fillPath(shape, rowWithAlpha(apple ? text : primaryColor, isDown() ? 0.14 : 0.06));

    // The tile and its mark.
    QPainterPath tile;
    tile.addRoundedRect(geometry.tile, 10, 10);
    // Google's mark sits on white in both appearances, while Apple's gets no tile and stands
    // directly on the row's fill.
    if (m_method == KestranoSignInMethod::google)
        painter.fillPath(tile, Qt::white);
    else if (!apple)
        painter.fillPath(tile, rowWithAlpha(primaryColor, 0.08));
    const QRectF mark(geometry.tile.center().x() - rowSymbolSize / 2.0,
                      geometry.tile.center().y() - rowSymbolSize / 2.0, rowSymbolSize, rowSymbolSize);
    if (m_method == KestranoSignInMethod::google)
        GoogleGMark::paint(painter, mark);
    else
        rowDrawSymbol(painter, rowSymbolFile(m_method), mark, apple ? text : primaryColor);

    // Title, badge and subtitle.
    painter.setPen(text);
    painter.setFont(font(bodySize, QFont::DemiBold));
    painter.drawText(geometry.title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     KestranoSignInMethods::title(m_method));
    if (m_last) {
        // The Apple row's fill is inverted, so its badge takes the text colour and not the accent.
        const QColor badge = apple ? text : m_accent;
        QPainterPath capsule;
        capsule.addRoundedRect(geometry.badge, geometry.badge.height() / 2, geometry.badge.height() / 2);
        painter.fillPath(capsule, rowWithAlpha(badge, 0.18));
        painter.setPen(badge);
        painter.setFont(font(captionSize, QFont::DemiBold));
        painter.drawText(geometry.badge, Qt::AlignCenter, lastTimeBadge);
    }
    // Set anew because the badge may have left its own colour in the pen.
    painter.setPen(apple ? rowWithAlpha(text, 0.75) : secondary().resolve(dark));
    painter.setFont(font(footnoteSize));
    painter.drawText(geometry.subtitle, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     KestranoSignInMethods::subtitle(m_method));

    // The spinner while signing in, else the chevron.
    if (m_busy) {
        const QPointF centre = geometry.trailing.center();
        const qreal outer = rowTrailingSize / 2.0;
        for (int i = 0; i < rowSpinSteps; ++i) {
            // Age counts steps behind the leading spoke, and adding 12 keeps the remainder from
            // going negative. At step 3, spoke 3 has age 0 and full strength, spoke 2 has age 1
            // and 0.93, and spoke 4 has age 11 and 0.23, so the tail fades behind a clockwise
            // head.
            const int age = (m_spinStep - i + rowSpinSteps) % rowSpinSteps;
            const double angle = 2 * M_PI * i / rowSpinSteps;
            // Spoke 0 points up and spoke 3 to the right; the cosine is negated because y grows
            // downwards.
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter.setPen(QPen(rowWithAlpha(text, 1.0 - 0.07 * age), 1.8, Qt::SolidLine, Qt::RoundCap));
            // With an outer radius of 8, each spoke runs from 3.6 to 7.6 from the centre.
            painter.drawLine(centre + direction * outer * 0.45, centre + direction * outer * 0.95);
        }
    } else {
        const QRectF chevron(geometry.trailing.center().x() - rowChevronSize / 2.0,
                             geometry.trailing.center().y() - rowChevronSize / 2.0, rowChevronSize,
                             rowChevronSize);
        rowDrawSymbol(painter, QStringLiteral(":/icons/account/chevron.right.svg"), chevron,
                      apple ? rowWithAlpha(text, 0.6) : secondary().resolve(dark));
    }

    if (hasFocus() && m_focusRing) {
        // Undoes the dimming that may have been set above, so the ring keeps the full accent
        // colour.
        painter.setOpacity(1);
        painter.setPen(QPen(m_accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 1, cornerRadius - 1);
    }
}

void KestranoSignInRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shows the pressed state briefly before the click fires. The key is consumed even when
        // the row is off.
        if (isEnabled()) animateClick();
        return;
    // Down and Up follow the tab order, so whoever lays out the rows must set that order to match
    // what is shown.
    case Qt::Key_Down:
        focusNextChild();
        return;
    case Qt::Key_Up:
        focusPreviousChild();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

// A row that gets the focus back after its sign-in receives it with another reason than these two,
// so its ring shows.
void KestranoSignInRow::focusInEvent(QFocusEvent *event)
{
    // The ring marks keyboard use; the focus a window hands its first row when it opens shows none.
    m_focusRing = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void KestranoSignInRow::changeEvent(QEvent *event)
{
    // Both the dimming and the hover and press shades depend on whether the row is enabled.
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractButton::changeEvent(event);
}

} // namespace tessel
