/*
 * Draws the mark from four filled vector figures that are built once and scaled at each painting.
 * The widget's paintEvent hands its own rectangle to the static paint, so drawing through another
 * painter gives the same picture. The first widget constructed also registers the accessibility
 * factory that marks these widgets as invisible.
 */
#include "kits/account/GoogleGMark.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessel {

namespace {
// One closed figure of the mark in design units: a start point, then lines (one point) and cubic
// curves (two control points and an end point).
struct MarkStep
{
    bool curve;
    // A line reads x1 and y1 as its end point and leaves the rest at zero; a curve ends at x3, y3.
    qreal x1, y1, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

// Each step continues from where the one before it ended, so the order of the list is the outline
// itself.
QPainterPath gmarkPath(qreal startX, qreal startY, std::initializer_list<MarkStep> steps)
{
    QPainterPath path(QPointF(startX, startY));
    for (const MarkStep &step : steps) {
        if (step.curve)
            path.cubicTo(step.x1, step.y1, step.x2, step.y2, step.x3, step.y3);
        else
            path.lineTo(step.x1, step.y1);
    }
    path.closeSubpath();
    return path;
}

MarkStep gmarkLine(qreal x, qreal y)
{
    return {false, x, y};
}

MarkStep gmarkCurve(qreal x1, qreal y1, qreal x2, qreal y2, qreal x3, qreal y3)
{
    return {true, x1, y1, x2, y2, x3, y3};
}

struct MarkFigure
{
    QPainterPath path;
    QColor color;
};

const QList<MarkFigure> &gmarkFigures()
{
    // Built on first use and shared by all later paintings. The coordinates stay within 0 to 48,
    // which the divisor in paint relies on.
    static const QList<MarkFigure> figures{
        {gmarkPath(24, 9.5,
                   {gmarkCurve(27.54, 9.5, 30.71, 10.72, 33.21, 13.1), gmarkLine(40.06, 6.25),
                    gmarkCurve(35.9, 2.38, 30.47, 0, 24, 0), gmarkCurve(14.62, 0, 6.51, 5.38, 2.56, 13.22),
                    gmarkLine(10.54, 19.41), gmarkCurve(12.43, 13.72, 17.74, 9.5, 24, 9.5)}),
         QColor(0xEA, 0x43, 0x35)},
        {gmarkPath(46.98, 24.55,
                   {gmarkCurve(46.98, 22.98, 46.83, 21.46, 46.6, 20), gmarkLine(24, 20), gmarkLine(24, 29.02),
                    gmarkLine(36.94, 29.02), gmarkCurve(36.36, 31.98, 34.68, 34.5, 32.16, 36.2),
                    gmarkLine(39.89, 42.2), gmarkCurve(44.4, 38.02, 46.98, 31.84, 46.98, 24.55)}),
         QColor(0x42, 0x85, 0xF4)},
        {gmarkPath(10.53, 28.59,
                   {gmarkCurve(10.05, 27.14, 9.77, 25.6, 9.77, 24),
                    gmarkCurve(9.77, 22.4, 10.04, 20.86, 10.53, 19.41), gmarkLine(2.55, 13.22),
                    gmarkCurve(0.92, 16.46, 0, 20.12, 0, 24), gmarkCurve(0, 27.88, 0.92, 31.54, 2.56, 34.78),
                    gmarkLine(10.53, 28.59)}),
         QColor(0xFB, 0xBC, 0x05)},
        {gmarkPath(24, 48,
                   {gmarkCurve(30.48, 48, 35.93, 45.87, 39.89, 42.19), gmarkLine(32.16, 36.19),
                    gmarkCurve(30.01, 37.64, 27.24, 38.49, 24, 38.49),
                    gmarkCurve(17.74, 38.49, 12.43, 34.27, 10.53, 28.58), gmarkLine(2.55, 34.77),
                    gmarkCurve(6.51, 42.62, 14.62, 48, 24, 48)}),
         QColor(0x34, 0xA8, 0x53)},
    };
    return figures;
}

// Decoration: present to assistive technology as invisible, so it is skipped.
class GoogleGMarkAccessible : public QAccessibleWidget
{
public:
    explicit GoogleGMarkAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Added on top of the widget's ordinary state, so its other flags still reach assistive
        // technology.
        state.invisible = true;
        return state;
    }
};

// Qt offers objects of other classes here too; nullptr leaves them to the other factories. The
// text has to equal the class name in the meta-object, namespace included, so renaming the class
// without changing it would silently lose the invisible state.
QAccessibleInterface *googleGMarkAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tessel::GoogleGMark") && object && object->isWidgetType())
        return new GoogleGMarkAccessible(static_cast<QWidget *>(object));
    return nullptr;
}
} // namespace

GoogleGMark::GoogleGMark(QWidget *parent) : QWidget(parent)
{
    // A static initialiser runs once, so the factory is registered a single time however many
    // marks are made.
    static const bool installed = [] {
        QAccessible::installFactory(googleGMarkAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void GoogleGMark::paint(QPainter &painter, const QRectF &box)
{
    // The smaller side decides: a box of 24 by 30 gives 0.5, so the mark fills 24 by 24.
    const qreal scale = std::min(box.width(), box.height()) / 48.0;
    // An empty box leaves before save, with the painter untouched.
    if (scale <= 0) return;
    // The painter belongs to the caller, so its pen, brush, hints and transform are put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Moving comes before scaling so that the offset counts in the caller's units; the other way
    // round, an offset of 10 at scale 0.5 would move the mark by 5.
    painter.translate(box.topLeft());
    painter.scale(scale, scale);
    for (const MarkFigure &figure : gmarkFigures()) {
        painter.setBrush(figure.color);
        painter.drawPath(figure.path);
    }
    painter.restore();
}

void GoogleGMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

} // namespace tessel
