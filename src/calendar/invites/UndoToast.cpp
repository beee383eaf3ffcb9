/*
 * Shows a failure or an undoable note from the store and slides it in and out. Three store signals
 * lead to `follow`, which picks the form and fills its label; `moveTo` then runs one spring whose
 * value drives both `m_presence` and the graphics effect. The buttons only call the store, so the
 * toast changes when the store signals, not at the tap itself. `m_form` switches at once, while
 * the widget stays visible until its leaving motion ends.
 */
#include "calendar/invites/UndoToast.h"

#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/SymbolMark.h"
#include "calendar/look/Theme.h"
#include "platform/Spring.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

namespace {
constexpr qreal undoToastBannerRadius = 18;

// The painted ground of one form: the failure banner's card or the undo capsule.
class UndoToastShape : public QWidget
{
public:
    UndoToastShape(bool capsule, QWidget *parent) : QWidget(parent), m_capsule(capsule)
    {
        InvitePaint::followAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1-pixel border runs through pixel centres and
        // its outer half is not clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_capsule) {
            const qreal radius = box.height() / 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(InvitePaint::color(Theme::ink()));
            painter.drawRoundedRect(box, radius, radius);
            return;
        }
        painter.setBrush(InvitePaint::color(Theme::card()));
        painter.setPen(QPen(InvitePaint::color(Theme::now().withAlpha(0.5)), 1));
        painter.drawRoundedRect(box, undoToastBannerRadius, undoToastBannerRadius);
    }

private:
    bool m_capsule;
};

// Draws the toast lowered by what is left of its way in and faded by the same share.
class UndoToastMotion : public QGraphicsEffect
{
public:
    explicit UndoToastMotion(QObject *parent) : QGraphicsEffect(parent) {}

    void setPresence(double presence)
    {
        m_presence = presence;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        // In place, the source is drawn directly, without a pixmap. A presence above 1 also ends
        // here, so the toast is never drawn higher than its place.
        if (m_presence >= 1.0) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // With a bounding height of 100 and a presence of 0.25, the toast is drawn 75 pixels lower
        // at a quarter of its opacity. The clamp below matters for a presence under 0.
        const qreal drop = (1.0 - m_presence) * boundingRect().height();
        painter->save();
        painter->setOpacity(std::clamp(m_presence, 0.0, 1.0));
        painter->drawPixmap(QPointF(offset) + QPointF(0, drop), pixmap);
        painter->restore();
    }

private:
    double m_presence = 1.0;
};
} // namespace

UndoToast::UndoToast(InviteStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_motion(new Spring(this))
{
    using InvitePaint::Style;
    m_effect = new UndoToastMotion(this);
    // Off while nothing moves, so the toast then paints without the detour through the effect;
    // `moveTo` switches it on.
    m_effect->setEnabled(false);
    setGraphicsEffect(m_effect);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 0, 20, 12);

    m_banner = new UndoToastShape(false, this);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(16, 4, 0, 4);
    banner->setSpacing(12);
    banner->addWidget(
        new SymbolMark(QStringLiteral("exclamationmark.circle.fill"), 18, Theme::now(), m_banner));
    m_failure = new QLabel(m_banner);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    // The wrapped text's own least size is figured for a narrow column; the width given decides.
    m_failure->setMinimumSize(1, 1);
    m_failure->setFont(InvitePaint::font(Style::subheadline, QFont::DemiBold));
    InvitePaint::tint(m_failure, Theme::ink());
    banner->addWidget(m_failure, 1);
    banner->addSpacing(8);
    CapsuleButton::Look dismissLook;
    dismissLook.fill = Theme::card();
    dismissLook.ink = Theme::ink2();
    dismissLook.weight = QFont::Bold;
    dismissLook.sidePadding = 0;
    m_dismiss = new CapsuleButton(QString(), QStringLiteral("xmark"), dismissLook, m_banner);
    m_dismiss->setFixedSize(44, 44);
    m_dismiss->setAccessibleName(QString::fromLatin1(dismissTitle));
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        if (m_store) m_store->setFailure(std::nullopt);
    });
    banner->addWidget(m_dismiss);
    outer->addWidget(m_banner);

    m_capsule = new UndoToastShape(true, this);
    auto *capsule = new QHBoxLayout(m_capsule);
    capsule->setContentsMargins(18, 6, 18, 6);
    capsule->setSpacing(12);
    m_note = new QLabel(m_capsule);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setMinimumSize(1, 1);
    m_note->setFont(InvitePaint::font(Style::subheadline, QFont::DemiBold));
    // Room for two lines and 2 pixels more: a line spacing of 18 allows 38. The font has to be set
    // first, since the metrics are taken from it.
    m_note->setMaximumHeight(2 * QFontMetrics(m_note->font()).lineSpacing() + 2);
    InvitePaint::tint(m_note, Theme::onAccent());
    capsule->addWidget(m_note, 1);
    capsule->addSpacing(8);
    CapsuleButton::Look undoLook;
    undoLook.fill = Theme::ink();
    undoLook.ink = Theme::onAccent();
    undoLook.weight = QFont::Bold;
    undoLook.sidePadding = 8;
    m_undo = new CapsuleButton(QString::fromLatin1(undoTitle), QString(), undoLook, m_capsule);
    m_undo->setMinimumWidth(60);
    m_undo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_undo->setAccessibleName(QString::fromLatin1(undoTitle));
    m_undo->setAccessibleDescription(QString::fromLatin1(undoHint));
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (m_store) m_store->undo();
    });
    capsule->addWidget(m_undo);
    outer->addWidget(m_capsule);

    // Without a store nothing is connected, and `follow` below finds no form, so the toast stays
    // hidden.
    if (store) {
        for (auto signal :
             {&InviteStore::failureChanged, &InviteStore::noteChanged, &InviteStore::holdingChanged})
            connect(store, signal, this, &UndoToast::follow);
    }
    m_banner->hide();
    m_capsule->hide();
    hide();
    // The store may already have a failure or a note, so its state is read now and not at the next
    // signal. This comes after the hiding above, which would otherwise undo the showing done by
    // `moveTo`.
    follow();
}

QString UndoToast::text() const
{
    // While a toast is leaving, its form is already `none`, so this answers empty although the
    // label still shows its last words.
    switch (m_form) {
    case Form::failure:
        return m_failure->text();
    case Form::undo:
        return m_note->text();
    case Form::none:
        break;
    }
    return {};
}

void UndoToast::follow()
{
    Form form = Form::none;
    // A failure outranks held answers; the note can show again once the failure is cleared,
    // provided answers are still held.
    if (m_store && m_store->failure()) {
        form = Form::failure;
        m_failure->setText(*m_store->failure());
    } else if (m_store && m_store->holdingCount() >= 1 && m_store->note()) {
        form = Form::undo;
        m_note->setText(*m_store->note());
    }
    if (form != Form::none) {
        // A leaving toast keeps showing its last form until it is gone.
        m_banner->setVisible(form == Form::failure);
        m_capsule->setVisible(form == Form::undo);
    }
    // The same form with a new text ends here: the label has been updated above, and neither a
    // motion nor a signal follows.
    if (form == m_form) return;
    // Only a change from or to `none` moves the toast; between failure and undo the two grounds
    // swap in place. A toast still leaving counts as entering, because its form is already `none`,
    // and turns back from where it stands.
    const bool entering = m_form == Form::none;
    m_form = form;
    if (form == Form::none)
        moveTo(0.0);
    else if (entering)
        moveTo(1.0);
    emit formChanged();
}

void UndoToast::moveTo(double presence)
{
    // The cast holds because the constructor sets `m_effect` to this type and nothing reassigns
    // it.
    auto *effect = static_cast<UndoToastMotion *>(m_effect);
    const auto frame = [this, effect](double value) {
        m_presence = value;
        effect->setPresence(value);
    };
    // One spring carries both the rise and the fade, from wherever a motion under way has reached;
    // the first frame already stands there, so an entering toast never flashes in place.
    frame(m_presence);
    effect->setEnabled(true);
    if (presence > 0.0) setVisible(true);
    m_motion->start(m_presence, presence, Spring::Motion::response(0.5, 0.85), frame, [this, effect] {
        // At full presence the effect goes off again. Only a motion that ended at 0 gets past the
        // next line, to hide the widget and send the second `formChanged`; the first came from
        // `follow` when the form became `none`.
        effect->setEnabled(m_presence < 1.0);
        if (m_presence > 0.0) return;
        setVisible(false);
        emit formChanged();
    });
}

} // namespace tessel::calendar
