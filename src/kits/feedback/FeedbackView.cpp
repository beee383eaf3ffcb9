/*
 * Holds the state of one feedback report and shows it through two faces, a form and a sent view.
 * Setters, submit() and copyCode() change the state and then call refresh(), which recolours the
 * view, hands the state to the current face and emits stateChanged. submit() sends a copy of the
 * values and writes the outcome back when it arrives. A reference code in the state is what
 * switches the view to the sent face for good.
 */
#include "kits/feedback/FeedbackView.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackForm.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackSentView.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

namespace tessel {

FeedbackView::FeedbackView(FeedbackIntent intent, std::optional<QByteArray> screenshot,
                           std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    // The state is filled in before the form is built and first reflected, so the form starts with
    // the intent, contact and picture in place.
    m_state.intent = intent;
    m_state.contact = Feedback::contactEmail();
    m_state.screenshot = std::move(screenshot);
    m_state.attachScreenshot = Feedback::configuration().snapshotAttachedByDefault;
    setMinimumSize(idealWidth, minimumHeight);

    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);
    m_form = new FeedbackForm(this);
    m_faces->addWidget(m_form);
    connect(&Appearance::shared(), &Appearance::changed, this, &FeedbackView::refresh);
    // Other settings change through the same signal, so the key is checked before a refresh.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == QLatin1String(FeedbackLook::appearanceKey)) refresh();
    });
    refresh();
}

// A message of spaces or line breaks counts as empty, which matches the trimmed text that submit()
// sends.
bool FeedbackView::hasMessage() const
{
    return !m_state.message.trimmed().isEmpty();
}

// An idea or a bug with a contact gets the rewards copy followed by the address and a full stop;
// without one, the text points to the reference code. Praise ignores the contact and names the
// product.
QString FeedbackView::whatHappensNext() const
{
    const QString contact = m_state.contact.trimmed();
    const Feedback::Rewards rewards = Feedback::rewards();
    switch (m_state.intent.kind()) {
    case FeedbackIntent::idea:
        if (contact.isEmpty())
            return QStringLiteral("We read every idea. Hang onto the code above; it's your reference.");
        return rewards.copy.confirm_idea + QLatin1Char(' ') + contact + QLatin1Char('.');
    case FeedbackIntent::bug:
        if (contact.isEmpty())
            return QStringLiteral("We triage every report. Hang onto the code above; it's your reference.");
        return rewards.copy.confirm_bug + QLatin1Char(' ') + contact + QLatin1Char('.');
    case FeedbackIntent::praise:
        break;
    }
    return QStringLiteral("It goes straight to the people who build ") +
           Feedback::configuration().productName + QLatin1Char('.');
}

QString FeedbackView::contactPlaceholder(FeedbackIntent intent)
{
    return intent == FeedbackIntent::praise ? QStringLiteral("Email (optional, if you'd like a reply)")
                                            : QStringLiteral("Email (for a reply, and your reward)");
}

QString FeedbackView::unavailableHint(FeedbackIntent intent)
{
    switch (intent.kind()) {
    case FeedbackIntent::idea:
        return QStringLiteral("Add a line about your idea, then Send.");
    case FeedbackIntent::bug:
        return QStringLiteral("Add a line about what went wrong, then Send.");
    case FeedbackIntent::praise:
        break;
    }
    return QStringLiteral("Add a line, then Send.");
}

// Like the other setters, it returns on an equal value, so a repeated set causes no refresh and no
// stateChanged.
void FeedbackView::setIntent(FeedbackIntent intent)
{
    if (m_state.intent == intent) return;
    m_state.intent = intent;
    refresh();
}

void FeedbackView::setMessage(const QString &message)
{
    if (m_state.message == message) return;
    m_state.message = message;
    refresh();
}

void FeedbackView::setContact(const QString &contact)
{
    if (m_state.contact == contact) return;
    m_state.contact = contact;
    refresh();
}

void FeedbackView::setAttachScreenshot(bool attach)
{
    if (m_state.attachScreenshot == attach) return;
    m_state.attachScreenshot = attach;
    refresh();
}

// Does nothing while a send is running, without a message, or once a code has arrived, so a report
// can't be sent twice from one composer. After a refusal or failure there is still no code, and
// the user may send again.
void FeedbackView::submit()
{
    if (m_state.sending || !hasMessage() || m_state.code) return;
    // Set before the refresh so that the face shows the running send and a second submit() stops
    // at the guard above.
    m_state.sending = true;
    m_state.errorText.reset();
    refresh();
    // The values go out as they are now; edits made while the send runs change nothing sent.
    const FeedbackIntent intent = m_state.intent;
    const QString message = m_state.message.trimmed();
    const QString contact = m_state.contact.trimmed();
    // With the attach choice off nothing is sent, though the picture stays in the state for when
    // it is turned on again.
    const std::optional<QByteArray> screenshot =
        m_state.attachScreenshot ? m_state.screenshot : std::optional<QByteArray>();
    const QPointer<FeedbackView> guard(this);
    Feedback::deliverOutcome(intent, message, contact, screenshot,
                             [guard, contact](const Feedback::Delivery &delivery) {
                                 const bool sent = delivery.outcome.kind == Feedback::SendOutcome::Kind::sent;
                                 // Done before the guard check, so the contact is remembered even
                                 // if the composer was closed during the send.
                                 if (sent) Feedback::rememberContact(contact);
                                 if (!guard) return;
                                 State &state = guard->m_state;
                                 state.sending = false;
                                 state.screenshotNote = delivery.screenshotNote;
                                 switch (delivery.outcome.kind) {
                                 case Feedback::SendOutcome::Kind::sent:
                                     // The outcome's text has two meanings: the reference code
                                     // when sent, and the message to show when refused. A failed
                                     // send uses the view's own fixed text.
                                     state.code = delivery.outcome.text;
                                     break;
                                 case Feedback::SendOutcome::Kind::refused:
                                     state.errorText = delivery.outcome.text;
                                     break;
                                 case Feedback::SendOutcome::Kind::failed:
                                     state.errorText = QString::fromUtf8(failedText);
                                     break;
                                 }
                                 guard->refresh();
                             });
}

void FeedbackView::copyCode(const QString &code)
{
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(code);
    m_state.copiedCode = true;
    // Counts the waits still running: two quick copies bring it to 2, and each timer takes one
    // off.
    ++m_pendingReverts;
    refresh();
    // Each copy waits on its own; the earliest wait to end clears the mark.
    QTimer::singleShot(copiedMilliseconds, this, [this] {
        --m_pendingReverts;
        m_state.copiedCode = false;
        refresh();
    });
}

// The close action given at construction comes first, since it knows which sheet to end. Without
// one the view closes its top-level window, which is the view itself when it has no parent.
void FeedbackView::closeComposer()
{
    if (m_onClose) {
        m_onClose();
        return;
    }
    QWidget *host = window();
    if (auto *dialog = qobject_cast<QDialog *>(host))
        dialog->reject();
    else if (host)
        host->close();
}

void FeedbackView::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier held goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeComposer();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeedbackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), FeedbackLook::resolve(FeedbackLook::windowBackground));
}

// The one path from state to screen. The whole palette is rebuilt on each call, so child widgets
// that inherit it follow a change of accent or appearance.
void FeedbackView::refresh()
{
    QPalette colours = palette();
    const QColor text = FeedbackLook::resolve(FeedbackLook::primary);
    const QColor ground = FeedbackLook::resolve(FeedbackLook::windowBackground);
    colours.setColor(QPalette::Window, ground);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::ButtonText, text);
    colours.setColor(QPalette::Base, FeedbackLook::resolve(FeedbackLook::controlBackground));
    colours.setColor(QPalette::Button, ground);
    colours.setColor(QPalette::PlaceholderText, FeedbackLook::resolve(FeedbackLook::secondary));
    colours.setColor(QPalette::Highlight, FeedbackLook::accent());
    colours.setColor(QPalette::HighlightedText, FeedbackLook::accentInk());
    colours.setColor(QPalette::Link, FeedbackLook::accent());
    setPalette(colours);

    // The sent face is built once, when the first code appears; later refreshes skip this block
    // and leave the focus and current face alone.
    if (m_state.code && !m_sent) {
        m_sent = new FeedbackSentView(this);
        m_faces->addWidget(m_sent);
        // The focus leaves the form with it, and lands on no control of the sent face.
        m_sent->setFocus(Qt::OtherFocusReason);
        m_faces->setCurrentWidget(m_sent);
        // Set after the face is made current and before the reflect below, so the sent face sees
        // it in its first state.
        m_state.sealShown = true;
    }
    // Once the sent face exists the form gets no more updates, as nothing switches back to it.
    if (m_sent)
        m_sent->reflect(m_state);
    else
        m_form->reflect(m_state);
    update();
    emit stateChanged();
}

} // namespace tessel
