/*
 * Lays out and paints a meeting alert, with live button children, either as a centred card or as a
 * view-filling form. A new model enters through setModel, which brings the buttons in line first
 * and lays out second, because the layout reads the buttons' size hints. relayout runs
 * layoutColumn twice, once to measure and once to place; the placing pass leaves the snapshot of
 * lines, text layouts and shadows that paintEvent draws. fitInto searches for the shrink factor
 * m_fit, which layout, painting and button scales share. The pulse animation changes only
 * m_pulseValue and repaints a small square around the dot.
 */
#include "menubar/alerts/AlertCardView.h"

#include "menubar/alerts/SoftShadow.h"
#include "menubar/kit/AlertLook.h"
#include "menubar/kit/ChipStyle.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/kit/QuietStyle.h"
#include "menubar/kit/Theme.h"
#include "platform/LiningText.h"
#include "platform/MotionPreference.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>

#include <cmath>

namespace tessel::menubar {

namespace {

// Sizes of the card, in points; a pair is (centred card, full-screen form).
constexpr qreal cardOuterMargin = 48; // transparent, centred card only
// At a fit of 1 the centred widget is 560 + 2 * (36 + 48) = 728 wide, and its visible ground is
// 560 + 2 * 36 = 632.
constexpr qreal cardInnerMarginCentred = 36;
constexpr qreal cardInnerMarginFull = 32;
constexpr qreal cardColumnCentred = 560;
constexpr qreal cardBandFull = 680;
constexpr qreal cardCornerRadius = 28;
constexpr qreal cardGroundRadius = 520;
constexpr qreal cardFullGroundRadius = 1100;
constexpr int cardPulseMillis = 1600;
constexpr qreal cardSmallestFit = 0.35; // the centred card shrinks no further to fit a small screen

const QString cardSeparator = QStringLiteral("  \u00b7  ");

QColor cardAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// Lays `layout` out in lines of `width`, centred, at most `maxLines`; returns the height.
qreal cardLayoutLines(QTextLayout &layout, qreal width, int maxLines)
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Qt accepts createLine only between beginLayout and endLayout, so both ends of the loop must
    // reach endLayout.
    layout.beginLayout();
    qreal y = 0;
    // Text past the last allowed line gets no line and is not drawn; a caller that wants an
    // ellipsis has to compare the last line's end with the text's length, as cardTitleLayout does.
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y)); // the option centres the text in the line
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// The title in at most three lines, the last one elided when the text goes on.
std::unique_ptr<QTextLayout> cardTitleLayout(const QString &text, const QFont &font, qreal width,
                                             qreal &height)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    height = cardLayoutLines(*layout, width, 3);
    const int lines = layout->lineCount();
    if (lines == 0) return layout;
    const QTextLine last = layout->lineAt(lines - 1);
    // With 120 characters and a third line that starts at 80 and holds 30, the line ends at 110,
    // so text is left over and the tail from 80 on is elided.
    if (last.textStart() + last.textLength() >= text.size()) return layout;
    // The whole tail is elided, not just the last line's own text, which already fits and would
    // get no ellipsis. simplified() turns line breaks in the tail into spaces, so it stays one
    // line.
    const QString rest =
        QFontMetricsF(font).elidedText(text.mid(last.textStart()).simplified(), Qt::ElideRight, width);
    auto elided = std::make_unique<QTextLayout>(text.left(last.textStart()) + rest, font);
    height = cardLayoutLines(*elided, width, 3);
    return elided;
}

} // namespace

AlertCardView::AlertCardView(const AlertCardModel &m, const AlertActions &act, bool centered, QWidget *parent)
    : QWidget(parent), m_act(act), m_centered(centered), m_reduceMotion(MotionPreference::reduceMotion())
{
    setFocusPolicy(Qt::NoFocus);
    // Only the centred form leaves part of the widget unpainted, the outer margin; the full-screen
    // form fills its whole rectangle.
    setAttribute(Qt::WA_TranslucentBackground, centered);
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(cardPulseMillis);
    m_pulse.setLoopCount(-1);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // The segment has to end at (1, 1), where a Qt easing curve ends; the control points make the
    // ring start fast and settle slowly.
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_pulse.setEasingCurve(easeOut);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulseValue = v.toReal();
        // The square must contain the largest ring: at value 1 and fit 1 its radius is 5 * 2.2 =
        // 11 and half its pen is 14 * 2.2 / 2 = 15.4, so it reaches 26.4 from the centre, inside
        // the 40 allowed here. A larger ring needs a larger square, or traces of it stay on
        // screen.
        update(QRectF(m_dotCenter - QPointF(40, 40), QSizeF(80, 80)).toAlignedRect());
    });
    // This must come before the resize below, because sizeHint reads the content height that the
    // layout stores.
    setModel(m);
    if (centered) resize(sizeHint());
}

void AlertCardView::setModel(const AlertCardModel &m)
{
    m_m = m;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a title is left as it
    // is.
    setAccessibleName(tr("Meeting alert: %1, %2").arg(m_m.title, m_m.countdown));
    // layoutColumn dereferences the open and dismiss buttons and asks the others for their sizes,
    // so the buttons have to match the model before relayout runs.
    syncButtons();
    relayout();
    updateGeometry();
    update();
}

void AlertCardView::setReduceMotion(bool on)
{
    m_reduceMotion = on;
    if (on) {
        m_pulse.stop();
        // Stopping the animation keeps its last value, which would leave a frozen ring; at 0
        // paintEvent draws none.
        m_pulseValue = 0;
        update();
    } else if (isVisible()) {
        startPulse();
    }
}

void AlertCardView::startPulse()
{
    // The check on the running state lets a repeated show leave the pulse in step instead of
    // starting it over.
    if (!m_reduceMotion && m_pulse.state() != QAbstractAnimation::Running) m_pulse.start();
}

void AlertCardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startPulse();
}

void AlertCardView::syncButtons()
{
    // The buttons stay while the model changes under them (every second): a press that spans a
    // repaint still ends in a click. Only a button the new model no longer has goes, and later, as it
    // may be the sender of the click that led here.
    auto retire = [](QAbstractButton *b) {
        if (b) {
            b->hide();
            b->deleteLater();
        }
    };
    auto relabel = [](QAbstractButton *b, const QString &text) {
        if (b->text() != text) b->setText(text);
    };

    if (!m_m.joinLabel) {
        retire(m_join);
        // Cleared at once because the button lives on until the event loop deletes it, and
        // layoutColumn would still give it room. m_join is set exactly when the model has a join
        // label, which layoutColumn relies on when it reads that label.
        m_join = nullptr;
    } else if (m_join) {
        relabel(m_join, *m_m.joinLabel);
    } else {
        m_join = new PressStyle(*m_m.joinLabel, joinLook(), this);
        m_join->setAccessibleDescription(tr("Opens the call"));
        // The action is looked up in m_act at the click, so setActions also takes effect on
        // buttons that already exist.
        connect(m_join, &QAbstractButton::clicked, this, [this] { m_act.join(); });
        m_join->show();
    }

    const size_t chips = size_t(m_m.snoozes.size());
    // Chips go from the end, so the others keep their index. When the start comes within 90
    // seconds the controller's four snoozes become three: the last chip retires and the first
    // three are only relabelled.
    while (m_chips.size() > chips) {
        retire(m_chips.back());
        m_chips.pop_back();
    }
    for (size_t i = 0; i < chips; ++i) {
        const QString &label = m_m.snoozes.at(qsizetype(i)).label;
        // A QPointer turns null when its button is destroyed; such a slot is filled again in
        // place, so the index still matches the model's entry.
        if (i < m_chips.size() && m_chips[i]) {
            relabel(m_chips[i], label);
            continue;
        }
        auto *chip = new ChipStyle(label, this);
        chip->setScale(buttonScale());
        // The chip snoozes until its entry's time in the model of the moment it is clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, i] {
            // The times are absolute and move on with each model, so a time stored when the chip
            // was made would be out of date. The bound check covers a click on a chip whose entry
            // has gone.
            if (i < size_t(m_m.snoozes.size())) m_act.snooze(m_m.snoozes.at(qsizetype(i)).until);
        });
        chip->show();
        if (i < m_chips.size())
            m_chips[i] = chip;
        else
            m_chips.emplace_back(chip);
    }

    if (!m_open) {
        auto *open = new QuietStyle(tr("Open event"), this);
        open->setScale(buttonScale());
        m_open = open;
        connect(m_open, &QAbstractButton::clicked, this, [this] { m_act.open(); });
        m_open->show();
    }
    if (!m_dismiss) {
        auto *dismiss = new ChipStyle(tr("Dismiss"), this);
        dismiss->setScale(buttonScale());
        m_dismiss = dismiss;
        connect(m_dismiss, &QAbstractButton::clicked, this, [this] { m_act.dismiss(); });
        m_dismiss->show();
    }
}

PressStyle::Look AlertCardView::joinLook() const
{
    const qreal z = buttonScale();
    PressStyle::Look look;
    // The look is built from m_fit, so whoever changes the factor must set it before calling this
    // and then hand the look to the button again.
    look.font = AlertLook::font(22 * z, QFont::Bold);
    look.text = Theme::Alert::onGold();
    look.fill = Theme::Alert::gold();
    look.minFrame = m_centered ? QSizeF(280 * z, 56 * z) : QSizeF(320 * z, 64 * z);
    look.padX = 30 * z;
    return look;
}

void AlertCardView::fitInto(const QSize &area)
{
    m_fitArea = area;
    auto fits = [this] {
        // An empty area counts as fitting, which keeps the factor at 1 and keeps the divisions
        // below from seeing an empty room.
        if (m_fitArea.isEmpty()) return true;
        if (!m_centered)
            return layoutColumn(0, fullColumnWidth(m_fitArea.width()), 0, false) + 2 * cardInnerMarginFull <=
                   m_fitArea.height();
        const QSize size = sizeHint();
        return size.width() <= m_fitArea.width() && size.height() <= m_fitArea.height();
    };
    auto take = [this](qreal fit) {
        // The order matters: joinLook reads m_fit, and relayout reads the size hints of buttons
        // that must already have their new scale.
        m_fit = fit;
        if (m_join) m_join->setLook(joinLook());
        for (const auto &chip : m_chips)
            if (auto *style = qobject_cast<ChipStyle *>(chip.data())) style->setScale(fit);
        if (auto *style = qobject_cast<ChipStyle *>(m_dismiss.data())) style->setScale(fit);
        if (auto *style = qobject_cast<QuietStyle *>(m_open.data())) style->setScale(fit);
        relayout();
    };
    // Starting from full size lets a card that shrank earlier grow back, and makes the sizes
    // measured below the natural ones.
    take(1.0);
    if (fits()) return;
    // One factor for every length, from the ratio of the room to the card; type sizes round, so a
    // few smaller steps may follow.
    qreal fit = 1.0;
    if (m_centered) {
        const QSize natural = sizeHint();
        // The tighter side decides: a natural 728 by 700 card in a 1024 by 600 area gives
        // min(1.41, 0.86), so about 0.86.
        fit = std::min(qreal(m_fitArea.width()) / natural.width(),
                       qreal(m_fitArea.height()) / natural.height());
    } else {
        // The full-screen column keeps the screen's width; only its height has to come down.
        const qreal natural = layoutColumn(0, fullColumnWidth(m_fitArea.width()), 0, false);
        // The two margins are taken off first, as they do not shrink in this form: a height of 600
        // and a natural column of 700 give (600 - 64) / 700, about 0.77.
        fit = (m_fitArea.height() - 2 * cardInnerMarginFull) / natural;
    }
    for (int step = 0; step < 8; ++step) {
        // The floor holds for both forms. Once it is reached, further rounds would try the same
        // factor again, so the loop ends there even if the card is still too large.
        take(std::max(cardSmallestFit, fit));
        if (fits() || fit <= cardSmallestFit) break;
        fit *= 0.96;
    }
    updateGeometry();
    update();
}

qreal AlertCardView::fullColumnWidth(qreal width)
{
    // A width of 1280 gives the full 680, a width of 600 gives 536, and anything under 64 gives 0
    // rather than a negative width.
    return std::max<qreal>(0, std::min(cardBandFull, width - 2 * cardInnerMarginFull));
}

void AlertCardView::ensureLayout() const
{
    if (m_laidOutFor != size()) const_cast<AlertCardView *>(this)->relayout();
}

AlertCardView::Shown AlertCardView::shown() const
{
    ensureLayout();
    return m_shown;
}

QRectF AlertCardView::columnRect() const
{
    ensureLayout();
    return m_column;
}

QRectF AlertCardView::groundRect() const
{
    ensureLayout();
    return m_ground;
}

QPainterPath AlertCardView::opaqueShape() const
{
    QPainterPath shape;
    const QRectF ground = groundRect();
    if (!ground.isEmpty()) shape.addRoundedRect(ground, cardCornerRadius * m_fit, cardCornerRadius * m_fit);
    return shape;
}

QSize AlertCardView::sizeHint() const
{
    if (m_centered) {
        // The centred column's width comes from the fit alone, so m_contentHeight is right
        // whatever size the widget has, and no ensureLayout is needed here.
        const qreal margin = (cardOuterMargin + cardInnerMarginCentred) * m_fit;
        return QSize(int(std::ceil(cardColumnCentred * m_fit + 2 * margin)),
                     int(std::ceil(m_contentHeight + 2 * margin)));
    }
    return QSize(1280, 800);
}

void AlertCardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void AlertCardView::relayout()
{
    m_laidOutFor = size();
    const qreal w = width();
    qreal colW;
    qreal top;
    if (m_centered) {
        colW = cardColumnCentred * m_fit;
        m_contentHeight = layoutColumn(0, colW, 0, false);
        top = (cardOuterMargin + cardInnerMarginCentred) * m_fit;
    } else {
        colW = fullColumnWidth(w);
        // Measured first, since the top of a vertically centred column depends on its height.
        m_contentHeight = layoutColumn(0, colW, 0, false);
        // A view 800 high with a column of 500 puts the top at 150. A column too tall for the view
        // starts at the margin instead of above the edge.
        top = std::max(cardInnerMarginFull, (height() - m_contentHeight) / 2);
    }
    const qreal colX = m_centered ? (cardOuterMargin + cardInnerMarginCentred) * m_fit : (w - colW) / 2;
    layoutColumn(colX, colW, top, true);
    m_column = QRectF(colX, top, colW, m_contentHeight);

    // Cleared for both forms, so groundRect and opaqueShape come out empty for the full-screen
    // one.
    m_groundShadow = {};
    m_ground = {};
    if (m_centered) {
        const qreal inner = cardInnerMarginCentred * m_fit;
        m_ground = m_column.adjusted(-inner, -inner, inner, inner);
        QPainterPath shape;
        shape.addRoundedRect(m_ground, cardCornerRadius * m_fit, cardCornerRadius * m_fit);
        // paintEvent moves the image back by the same 40 when it draws it, so the two numbers must
        // change together.
        m_groundShadow = SoftShadow::make(shape, cardAlpha(Qt::black, 0.45), 40);
    }
}

// Places the column's children from `top` down when `place` is set; returns the column's height.
qreal AlertCardView::layoutColumn(qreal colX, qreal colW, qreal top, bool place)
{
    // Every length shrinks by the fit, which is below 1 only where the card would not fit its screen.
    const qreal z = m_fit;
    const qreal spacing = m_centered ? 12 * z : 16 * z;
    qreal y = top;
    // A measuring pass must leave the snapshot alone, as fitInto also measures after a layout has
    // been placed. Both passes run the same steps for y; a row that advances it only when placing
    // would make the measured height wrong.
    if (place) {
        m_lines.clear();
        m_shown = Shown{};
        m_swatch = {};
    }
    auto line = [&](const QRectF &rect, const QString &text, const QFont &font, const QColor &color) {
        if (place) m_lines.push_back({rect, text, font, color});
    };

    // 1. The kicker row: the pulse dot and the kicker in capitals.
    {
        QFont font = AlertLook::font(13 * z, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8 * z);
        // Capitals are wider than small letters, so the text is converted before it is measured;
        // the font already has its letter spacing for the same reason.
        const QString kicker = m_m.kicker.toUpper();
        const QFontMetricsF fm(font);
        const qreal textW = fm.horizontalAdvance(kicker);
        const qreal rowH = std::max<qreal>(10 * z, fm.height());
        // Dot and text are centred as one group: at a fit of 1, a text 200 wide in a column of 560
        // gives an offset of 170, the dot's centre at 175 and the text at 190.
        const qreal x0 = colX + (colW - (20 * z + textW)) / 2;
        if (place) {
            m_dotCenter = QPointF(x0 + 5 * z, y + rowH / 2);
            m_shown.kicker = kicker;
        }
        line(QRectF(x0 + 20 * z, y, textW + 2, rowH), kicker, font, Theme::Alert::gold());
        y += rowH + spacing;
    }
    // 2. The countdown, shrinking to at most half its size to fit.
    {
        // The display face's default figures are old-style ("1:22" would read "I:22"): lining ones.
        const qreal size = m_centered ? 60 * z : 84 * z;
        QFont font = Theme::display(size);
        const qreal textW = LiningText(m_m.countdown, font).width();
        // At size 60 a text 700 wide in a column of 560 gets floor(60 * 560 / 700) = 48; one 1400
        // wide would get 24 and stops at 30.
        if (textW > colW && textW > 0)
            font = Theme::display(std::max(size / 2, std::floor(size * colW / textW)));
        const qreal h = QFontMetricsF(font).height();
        if (place)
            m_lines.push_back({QRectF(colX, y, colW, h), m_m.countdown, font, Theme::Alert::ink(), true});
        if (place) m_shown.countdown = m_m.countdown;
        y += h + spacing;
    }
    // 3. The title, "Meeting" when there is none, at most three lines.
    {
        const QString title = m_m.title.isEmpty() ? QStringLiteral("Meeting") : m_m.title;
        qreal h = 0;
        auto layout =
            cardTitleLayout(title, AlertLook::font(m_centered ? 24 * z : 30 * z, QFont::DemiBold), colW, h);
        if (place) {
            // The lines were laid out from (0, 0); the position moves them into the column, so
            // paintEvent can draw the layout at the origin. A measuring pass just drops its
            // layout.
            layout->setPosition(QPointF(colX, y));
            m_title = std::move(layout);
            m_shown.title = title;
        }
        y += h + spacing;
    }
    // 4. The details line: the span, then "with" the people and, without a call, the place.
    {
        QStringList details;
        if (!m_m.who.isEmpty()) details << QStringLiteral("with ") + m_m.who;
        if (!m_m.joinLabel && !m_m.place.isEmpty()) details << m_m.place;
        // The separator also goes in front, so the second run follows the span directly, as in
        // "span  ·  with people  ·  place". With no details the run is empty and no separator is
        // left hanging.
        const QString second = details.isEmpty() ? QString() : cardSeparator + details.join(cardSeparator);
        const QFont base = AlertLook::font(17 * z);
        auto layout = std::make_unique<QTextLayout>(m_m.span + second, base);
        QTextCharFormat spanFormat;
        spanFormat.setFontWeight(QFont::Medium);
        spanFormat.setForeground(Theme::Alert::ink());
        QTextCharFormat restFormat;
        restFormat.setForeground(Theme::Alert::ink2());
        // Both runs share one layout, so they wrap as a single text; the second format starts
        // exactly where the span ends.
        layout->setFormats(
            {{0, int(m_m.span.size()), spanFormat}, {int(m_m.span.size()), int(second.size()), restFormat}});
        qreal h = cardLayoutLines(*layout, colW, 2);
        if (h == 0) h = QFontMetricsF(base).height();
        if (place) {
            layout->setPosition(QPointF(colX, y));
            m_subline = std::move(layout);
            m_shown.subline = m_m.span + second;
            m_shown.details = second;
        }
        y += h + spacing;
    }
    // 5. The calendar row, only with a calendar name.
    if (!m_m.calendarName.isEmpty()) {
        const QFont font = AlertLook::font(14 * z, QFont::Medium);
        const QFontMetricsF fm(font);
        const qreal textW = fm.horizontalAdvance(m_m.calendarName);
        const qreal rowH = std::max<qreal>(10 * z, fm.height());
        const qreal x0 = colX + (colW - (18 * z + textW)) / 2;
        if (place) {
            m_swatch = QRectF(x0, y + (rowH - 10 * z) / 2, 10 * z, 10 * z);
            m_swatchColor = Theme::hex(m_m.calendarColor);
            m_shown.calendarRow = true;
            m_shown.swatch = m_swatchColor;
            m_shown.calendarName = m_m.calendarName;
        }
        line(QRectF(x0 + 18 * z, y, textW + 2, rowH), m_m.calendarName, font, Theme::Alert::ink2());
        y += rowH + spacing;
    }
    // 6. The actions: join, the snooze row, then open and dismiss.
    y += 10 * z;
    {
        if (m_join) {
            const QSize s = m_join->sizeHint();
            const QRectF r(colX + (colW - s.width()) / 2, y, s.width(), s.height());
            if (place) {
                m_join->setGeometry(r.toRect());
                QPainterPath capsule;
                capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
                m_joinShadow = SoftShadow::make(capsule, cardAlpha(Theme::Alert::gold(), 0.28), 20);
                // The 20 undoes the margin given to SoftShadow above, and the 10 drops the glow
                // below the button.
                m_joinShadowAt = r.topLeft() + QPointF(-20, -20 + 10);
                m_shown.joinButton = true;
                m_shown.joinLabel = *m_m.joinLabel;
            }
            y += s.height() + 14 * z;
        } else if (place) {
            // Without this the glow of an earlier model's join button would remain in the
            // snapshot.
            m_joinShadow = {};
        }

        const QFont remindFont = AlertLook::font(13 * z, QFont::Medium);
        const QString remind = tr("Remind me in");
        const qreal remindW = QFontMetricsF(remindFont).horizontalAdvance(remind);
        // The row is the label plus a gap and a width for each chip: a label of 80 with chips of
        // 60, 60 and 70 makes 300 at a fit of 1, so in a column of 560 it starts 130 in.
        qreal rowW = remindW;
        qreal rowH = QFontMetricsF(remindFont).height();
        for (const auto &chip : m_chips) {
            rowW += 10 * z + chip->sizeHint().width();
            rowH = std::max<qreal>(rowH, chip->sizeHint().height());
        }
        qreal x = colX + (colW - rowW) / 2;
        line(QRectF(x, y, remindW + 2, rowH), remind, remindFont, Theme::Alert::ink2());
        x += remindW + 10 * z;
        for (const auto &chip : m_chips) {
            const QSize s = chip->sizeHint();
            if (place) {
                chip->setGeometry(QRectF(x, y + (rowH - s.height()) / 2, s.width(), s.height()).toRect());
                m_shown.chips << chip->text();
            }
            x += s.width() + 10 * z;
        }
        y += rowH + 14 * z;

        const QSize openS = m_open->sizeHint();
        const QSize dismissS = m_dismiss->sizeHint();
        const qreal pairW = openS.width() + 14 * z + dismissS.width();
        const qreal pairH = std::max(openS.height(), dismissS.height());
        const qreal px = colX + (colW - pairW) / 2;
        if (place) {
            m_open->setGeometry(
                QRectF(px, y + (pairH - openS.height()) / 2, openS.width(), openS.height()).toRect());
            m_dismiss->setGeometry(QRectF(px + openS.width() + 14 * z, y + (pairH - dismissS.height()) / 2,
                                          dismissS.width(), dismissS.height())
                                       .toRect());
        }
        y += pairH + spacing;
    }
    // 7. The more line.
    if (m_m.more >= 1) {
        const QString more = m_m.more == 1 ? tr("1 more meeting is starting soon")
                                           : tr("%1 more meetings are starting soon").arg(m_m.more);
        const QFont font = AlertLook::font(14 * z, QFont::Medium);
        const qreal h = QFontMetricsF(font).height();
        line(QRectF(colX, y, colW, h), more, font, Theme::Alert::ink2());
        if (place) m_shown.more = more;
        y += h + spacing;
    }
    // 8. The key hint.
    {
        y += 4 * z;
        // With a call and a snooze of 5 minutes the line reads "Return joins  ·  S snoozes 5 min
        // ·  Esc dismisses". The controller keeps keysLive false during its key grace, and a later
        // tick's model brings the real hint.
        const QString hint = !m_m.keysLive
                                 ? QStringLiteral("Keys wake up in a moment")
                                 : (m_m.joinLabel ? QStringLiteral("Return joins  \u00b7  ") : QString()) +
                                       QStringLiteral("S snoozes ") + QString::number(m_m.snoozeMinutes) +
                                       QStringLiteral(" min  \u00b7  Esc dismisses");
        const QFont font = AlertLook::font(13 * z);
        const qreal h = QFontMetricsF(font).height();
        line(QRectF(colX, y, colW, h), hint, font, Theme::Alert::keys());
        if (place) m_shown.hint = hint;
        // No spacing follows the last row, so the height ends at the hint and the margin below
        // matches the one above.
        y += h;
    }
    return y - top;
}

void AlertCardView::paintEvent(QPaintEvent *)
{
    ensureLayout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    if (m_centered) {
        if (!m_groundShadow.isNull())
            p.drawImage(m_ground.topLeft() + QPointF(-40, -40 + 18), m_groundShadow);
        QPainterPath ground;
        ground.addRoundedRect(m_ground, cardCornerRadius * m_fit, cardCornerRadius * m_fit);
        QRadialGradient g(QPointF(m_ground.center().x(), m_ground.top()), cardGroundRadius);
        g.setColorAt(0, Theme::Alert::groundTop());
        g.setColorAt(1, Theme::Alert::ground());
        p.fillPath(ground, g);
        p.setPen(QPen(cardAlpha(Theme::Alert::gold(), 0.55), 1));
        // The half-point inset keeps the one-wide border wholly inside the ground, and the radius
        // shrinks by the same half so the two curves run parallel.
        const QRectF edge = m_ground.adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(edge, cardCornerRadius * m_fit - 0.5, cardCornerRadius * m_fit - 0.5);
    } else {
        QRadialGradient g(QPointF(width() / 2.0, 0), cardFullGroundRadius);
        g.setColorAt(0, Theme::Alert::groundTop());
        g.setColorAt(1, Theme::Alert::ground());
        p.fillRect(rect(), g);
    }

    // The pulse dot and its ring.
    const qreal dot = 5 * m_fit;
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::Alert::gold());
    p.drawEllipse(m_dotCenter, dot, dot);
    const qreal ringWidth = 14 * m_pulseValue;
    // A pen of width 0 must not be used here, since Qt would draw it as a one-pixel line.
    if (ringWidth > 0) {
        const qreal scale = 1 + 1.2 * m_pulseValue;
        p.setBrush(Qt::NoBrush);
        // Halfway, at value 0.5, the alpha is 0.3 and the pen is 7 * 1.6 = 11.2 wide. At 1 the
        // ring is fully transparent, so the jump back to the loop's start does not show.
        p.setPen(QPen(cardAlpha(Theme::Alert::gold(), 0.6 * (1 - m_pulseValue)), ringWidth * scale));
        p.drawEllipse(m_dotCenter, dot * scale, dot * scale);
    }

    for (const Line &l : m_lines) {
        p.setFont(l.font);
        p.setPen(l.color);
        if (l.lining)
            LiningText(l.text, l.font).drawCentred(p, l.rect);
        else
            p.drawText(l.rect, Qt::AlignCenter | Qt::TextSingleLine, l.text);
    }
    // The loop leaves the last line's colour in the pen, and the title has no colour of its own;
    // the details line brings its colours in its formats.
    p.setPen(Theme::Alert::ink());
    if (m_title) m_title->draw(&p, QPointF());
    if (m_subline) m_subline->draw(&p, QPointF());

    if (!m_swatch.isNull()) {
        QPainterPath swatch;
        swatch.addRoundedRect(m_swatch, 3, 3);
        p.fillPath(swatch, m_swatchColor);
    }
    // The card paints before its child widgets, so the glow ends up behind the join button.
    if (!m_joinShadow.isNull() && m_join) p.drawImage(m_joinShadowAt, m_joinShadow);
}

} // namespace tessel::menubar
