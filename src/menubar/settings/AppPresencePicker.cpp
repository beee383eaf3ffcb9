/*
 * Lets the user choose between two ways for the app to appear, with a two-part switch and a
 * caption under it. The choice itself lives in the presence object: clicks and arrow keys call its
 * set(), and its choiceChanged signal then updates the caption and repaints the switch, so a
 * change made elsewhere shows here as well. The switch takes its colours from the picker, which
 * uses the caller's style or falls back to the palette. The contrast functions pick a black or
 * white label when the style names none.
 */
#include "menubar/settings/AppPresencePicker.h"

#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppPresence.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessel::menubar {

double PresenceContrast::luminance(double r, double g, double b)
{
    // Turns a gamma-coded channel into linear light before weighting: 0.5 becomes about 0.214. The
    // weights add up to 1, so black gives 0 and white gives 1.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double PresenceContrast::ratio(double a, double b)
{
    // The order of the arguments does not matter. The 0.05 keeps the divisor above zero: black
    // against white gives 1.05 / 0.05 = 21, and equal values give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool PresenceContrast::whiteWins(double l)
{
    // Compares black on the colour with white on it. At 0.1 black reaches 3 and white 7, so white
    // wins; at 0.214 black reaches 5.28 and white about 3.98, so black wins. The change lies near
    // 0.179.
    return ratio(l, 0) <= ratio(1, l);
}

QColor PresenceContrast::labelOn(const QColor &color)
{
    if (!color.isValid()) return Qt::white;
    // Alpha plays no part, so a translucent colour is judged as if it were opaque.
    const QColor rgb = color.toRgb();
    return whiteWins(luminance(rgb.redF(), rgb.greenF(), rgb.blueF())) ? QColor(Qt::white)
                                                                       : QColor(Qt::black);
}

namespace {
// The two segments; paints from the picker's colours and the presence's choice.
class PresencePickerSwitch : public QWidget
{
public:
    explicit PresencePickerSwitch(AppPresencePicker *picker) : QWidget(picker), m_picker(picker)
    {
        // Focus by Tab or click is what lets the arrow keys reach keyPressEvent() and makes the
        // focus ring appear.
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(KitLabel::font(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {220, QFontMetrics(font()).height() + 12 + 6}; }
    QRectF segment(int index) const
    {
        // Leaves a margin of 3 on each side and a gap of 2 between the halves. At width 220 each
        // half is 106 wide, starting at 3 and at 111. Painting and clicking both use this, so the
        // drawn and the active areas agree.
        const qreal inner = (width() - 6 - 2) / 2.0;
        return QRectF(3 + index * (inner + 2), 3, inner, height() - 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(ground, m_picker->groundColor());
        const PresenceChoice current = m_picker->presence().choice();
        int i = 0;
        for (PresenceChoice choice : PresenceChoices::all) {
            const QRectF r = segment(i++);
            const bool on = choice == current;
            if (on) {
                QPainterPath fill;
                fill.addRoundedRect(r, 7, 7);
                painter.fillPath(fill, m_picker->accentColor());
            }
            painter.setFont(KitLabel::fontFor(*this, 12, on ? QFont::DemiBold : QFont::Normal));
            painter.setPen(on ? m_picker->selectedLabelColor() : palette().color(QPalette::WindowText));
            painter.drawText(r, Qt::AlignCenter, PresenceChoices::title(choice));
        }
        if (hasFocus()) {
            painter.setPen(QPen(m_picker->accentColor(), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the pen width of 1.5, so the stroke stays inside the widget and is not
            // clipped.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 9, 9);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The place of release decides. The margin and the gap belong to neither half, so a
        // release there changes nothing.
        for (int i = 0; i < 2; ++i)
            if (segment(i).contains(event->position())) m_picker->presence().set(PresenceChoices::all[i]);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Left) {
            m_picker->step(-1);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            m_picker->step(+1);
            event->accept();
            return;
        }
        // Other keys go to the base class, so Tab, Escape and shortcuts keep working around the
        // switch.
        QWidget::keyPressEvent(event);
    }

private:
    AppPresencePicker *m_picker;
};
} // namespace

AppPresencePicker::AppPresencePicker(AppPresence &presence, QWidget *parent)
    : AppPresencePicker(presence, Style{}, parent)
{
}

AppPresencePicker::AppPresencePicker(AppPresence &presence, const Style &style, QWidget *parent)
    : QWidget(parent), m_presence(presence), m_style(style)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new KitLabel(
        m_style.label, 13, QFont::DemiBold, [this] { return palette().color(QPalette::WindowText); }, this);
    column->addWidget(heading);
    m_switch = new PresencePickerSwitch(this);
    m_switch->setAccessibleName(m_style.label);
    column->addWidget(m_switch);
    m_caption = new KitLabel(
        caption(), 11, QFont::Normal,
        [this] {
            if (m_style.captionColor) return m_style.captionColor();
            QColor c = palette().color(QPalette::WindowText);
            c.setAlphaF(0.75);
            return c;
        },
        this);
    m_caption->setWrapping(true);
    m_caption->setVisible(m_style.showsCaption);
    column->addWidget(m_caption);
    // Nothing is updated at the point of the click or key press; this handler is the one path for
    // changes from this picker and from elsewhere.
    connect(&m_presence, &AppPresence::choiceChanged, this, [this] {
        m_caption->setText(caption());
        m_switch->update();
    });
}

QString AppPresencePicker::caption() const
{
    return m_presence.appName +
           (m_presence.choice() == PresenceChoice::dockOnly
                ? QStringLiteral(" stays in the Dock and Alt-Tab all the time, with no menu-bar item.")
                : QStringLiteral(" lives in the menu bar. It shows in the Dock and Alt-Tab while one "
                                 "of its windows is open."));
}

void AppPresencePicker::step(int by)
{
    // Keeps the lowest bit, which wraps both ways: from 0 a step of -1 gives 1, and from 1 a step
    // of +1 gives 0. The enum's number serves as an index, so its values must match the order of
    // PresenceChoices::all.
    const int raw = ((int(m_presence.choice()) & 1) + by) & 1;
    m_presence.set(PresenceChoices::all[raw]);
}

QColor AppPresencePicker::accentColor() const
{
    return m_style.accent ? m_style.accent() : palette().color(QPalette::Highlight);
}

QColor AppPresencePicker::groundColor() const
{
    if (m_style.ground) return m_style.ground();
    QColor c = palette().color(QPalette::WindowText);
    c.setAlphaF(0.06);
    return c;
}

QColor AppPresencePicker::selectedLabelColor() const
{
    // Tested for presence alone, so a style that sets this optional must put a callable function
    // in it.
    if (m_style.selectedLabel) return (*m_style.selectedLabel)();
    return PresenceContrast::labelOn(accentColor());
}

} // namespace tessel::menubar
