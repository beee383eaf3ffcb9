#pragma once

#include "menubar/alerts/AlertActions.h"
#include "menubar/alerts/AlertCardModel.h"
#include "menubar/kit/PressStyle.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;

namespace tessel::menubar {

// The meeting alert card: the centred card (`centered` true: its own ground, border and shadow,
// 728 wide with its transparent margin) or the full-screen form (the content on a dark radial
// ground filling the view, in a band 680 wide). The alert controller hosts it in its alert panels
// and hands it a fresh model on every tick; the card keeps no state but the pulse of its dot.
// Its buttons call the actions and never take the keyboard focus: the keys shown in the hint line
// (Return, S, Esc) belong to the panel. Main thread.
class AlertCardView : public QWidget
{
    Q_OBJECT
public:
    // What the card shows now, for tests and accessibility.
    struct Shown
    {
        QString kicker; // as drawn (capitals)
        QString countdown;
        QString title;   // "Meeting" when the model's is empty
        QString subline; // both runs
        QString details; // the second run only
        bool calendarRow = false;
        QColor swatch;
        QString calendarName;
        bool joinButton = false;
        QString joinLabel;
        QStringList chips;
        QString more; // empty when there is no more line
        QString hint;
    };

    AlertCardView(const AlertCardModel &m, const AlertActions &act, bool centered, QWidget *parent = nullptr);

    // Always takes the new model, even one equal to the current. The buttons it already has stay and
    // take their new labels, so a press held across the once-a-second refresh still clicks.
    void setModel(const AlertCardModel &m);
    // The room the card has (the centred card: a screen's available area; the full-screen view: its
    // screen): a card larger than that shrinks every length (margins, type, buttons) by one factor so
    // that the whole card fits, as on a low screen at twice the scale. An empty size sets no bound.
    void fitInto(const QSize &area);
    // The factor the card's lengths are drawn at: 1 unless it had to shrink to fit.
    [[nodiscard]] qreal fit() const { return m_fit; }
    void setActions(const AlertActions &act) { m_act = act; }
    [[nodiscard]] const AlertCardModel &model() const { return m_m; }
    [[nodiscard]] bool centered() const { return m_centered; }

    // Reduce motion: the desktop's "enable animations" turned off; on, the ring never moves.
    void setReduceMotion(bool on);
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    [[nodiscard]] bool pulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }

    [[nodiscard]] Shown shown() const;
    // The content column and, in the centred card, the card's ground (view coordinates).
    [[nodiscard]] QRectF columnRect() const;
    [[nodiscard]] QRectF groundRect() const;
    // The centred card's rounded ground, the part that is opaque; empty for the full-screen view.
    [[nodiscard]] QPainterPath opaqueShape() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Line
    {
        QRectF rect;
        QString text;
        QFont font;
        QColor color;
        bool lining = false; // digits in lining figures (the serif countdown)
    };
    void syncButtons();
    [[nodiscard]] PressStyle::Look joinLook() const;
    // The buttons' scale: the fit in the centred card.
    [[nodiscard]] qreal buttonScale() const { return m_fit; }
    // The full-screen column's width on a screen `width` wide.
    [[nodiscard]] static qreal fullColumnWidth(qreal width);
    void relayout();
    qreal layoutColumn(qreal colX, qreal colW, qreal top, bool place);
    void startPulse();
    // A hidden view gets its resize event only when shown: lay out again when the size moved.
    void ensureLayout() const;

    AlertCardModel m_m;
    AlertActions m_act;
    bool m_centered;
    bool m_reduceMotion;
    qreal m_pulseValue = 0;
    QVariantAnimation m_pulse;

    // Snapshot for painting, computed when the model or the size changes.
    Shown m_shown;
    QRectF m_column;
    QRectF m_ground;
    QImage m_groundShadow;
    QPointF m_dotCenter;
    std::vector<Line> m_lines;
    std::unique_ptr<QTextLayout> m_title;
    std::unique_ptr<QTextLayout> m_subline;
    QRectF m_swatch;
    QColor m_swatchColor;
    QImage m_joinShadow;
    QPointF m_joinShadowAt;
    qreal m_contentHeight = 0;
    QSize m_laidOutFor;
    QSize m_fitArea;
    qreal m_fit = 1;

    QPointer<PressStyle> m_join;
    std::vector<QPointer<QAbstractButton>> m_chips;
    QPointer<QAbstractButton> m_open;
    QPointer<QAbstractButton> m_dismiss;
};

} // namespace tessel::menubar
