#pragma once

#include "menubar/alerts/AlertActions.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace tessel::menubar {

class PressStyle;

// The corner banner: the small form of a meeting alert, 380 wide, with the title, the countdown,
// a join button when the meeting has a link and a close button. It offers neither snoozing nor
// opening the event: join calls `join`, close calls `dismiss`, nothing else. The alert controller
// hosts it in its corner panel and hands it new values as the alert changes. Main thread.
class BannerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int bannerWidth = 380;

    BannerView(const QString &title, const QString &countdown, const std::optional<QString> &joinLabel,
               const AlertActions &act, QWidget *parent = nullptr);

    void setValues(const QString &title, const QString &countdown, const std::optional<QString> &joinLabel);
    void setActions(const AlertActions &act) { m_act = act; }

    // The title as drawn ("Event" when empty, cut to one line) and the countdown as drawn.
    [[nodiscard]] QString shownTitle() const { return m_shownTitle; }
    [[nodiscard]] QString shownCountdown() const { return m_shownCountdown; }
    [[nodiscard]] QAbstractButton *joinButton() const;
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }

    // The banner's rounded body, all of it opaque.
    [[nodiscard]] QPainterPath opaqueShape() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QString m_title;
    QString m_countdown;
    std::optional<QString> m_joinLabel;
    AlertActions m_act;
    QPointer<PressStyle> m_join;
    QPointer<QAbstractButton> m_close;
    QString m_shownTitle;
    QString m_shownCountdown;
    QRectF m_titleRect;
    QRectF m_countdownRect;
    QPointF m_dot;
};

} // namespace tessel::menubar
