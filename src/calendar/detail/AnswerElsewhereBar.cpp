/*
 * Offers a button that passes an invitation's calendar text to another application as a file. The
 * constructor either settles at once, when there is no text, or asks for the default handler and
 * leaves the button disabled until handlerFound() has the answer. Only that answer can enable the
 * button, and a click then leads to handOver(). Both failures and the reasons for a disabled
 * button are shown through say(), in the one label under the button.
 */
#include "calendar/detail/AnswerElsewhereBar.h"

#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/RSVPBar.h"
#include "calendar/look/Theme.h"
#include "calendar/sheets/ICS.h"
#include "platform/DesktopApps.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace tessel::calendar {

AnswerElsewhereBar::AnswerElsewhereBar(std::optional<QByteArray> calendarText, QString eventTitle,
                                       QWidget *parent)
    : QWidget(parent), m_text(std::move(calendarText)), m_eventTitle(std::move(eventTitle))
{
    setObjectName(QStringLiteral("AnswerElsewhereBar"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(6);
    RSVPBar::frame(this);
    CapsuleButton::Look look;
    look.fill = Theme::accent();
    look.ink = Theme::onAccent();
    // This is the class constant of 50, which hides QWidget::height() inside this class.
    look.minHeight = height;
    m_button = new CapsuleButton(QString::fromLatin1(title), QStringLiteral("envelope.open"), look, this);
    m_button->setEnabled(false);
    connect(m_button, &QAbstractButton::clicked, this, &AnswerElsewhereBar::handOver);
    column->addWidget(m_button);
    m_sentence = new QLabel(this);
    m_sentence->setObjectName(QStringLiteral("AnswerElsewhereSentence"));
    m_sentence->setTextFormat(Qt::PlainText);
    m_sentence->setWordWrap(true);
    m_sentence->setAlignment(Qt::AlignHCenter);
    m_sentence->setFont(InvitePaint::font(InvitePaint::Style::footnote));
    m_sentence->hide();
    column->addWidget(m_sentence);
    InvitePaint::followAppearance(this);

    if (!m_text) {
        say(noFile);
        // No signal is sent here, as nobody can have connected during construction; the creator
        // has to read settled() first.
        m_settled = true;
        return;
    }
    DesktopApps::askDefaultHandler(QString::fromLatin1(mimeType), this,
                                   [this](const QString &entry) { handlerFound(entry); });
}

void AnswerElsewhereBar::handlerFound(const QString &desktopEntry)
{
    // This program answers only through the web service: handing the file to itself answers nothing.
    const bool elsewhere =
        !desktopEntry.isEmpty() && !desktopEntry.contains(QLatin1String("tessel"), Qt::CaseInsensitive);
    // The match is on any part of the entry name, in any case, so "Tessel.desktop" leaves the
    // button disabled just as an empty answer does.
    m_button->setEnabled(elsewhere);
    if (!elsewhere) say(noHandler);
    // Set before the signal, so that a slot reading settled() already gets true.
    m_settled = true;
    emit settledChanged();
}

void AnswerElsewhereBar::handOver()
{
    // The text can be read unchecked: without it the constructor returns before asking for a
    // handler, and the button is never enabled.
    const std::optional<QString> path = ICS::invitationFile(*m_text, m_eventTitle);
    if (!path || !QDesktopServices::openUrl(QUrl::fromLocalFile(*path))) {
        say(notHanded);
        return;
    }
    // Clears the message of an earlier failed try.
    m_sentence->hide();
}

void AnswerElsewhereBar::say(const char *sentence)
{
    m_sentence->setText(QString::fromLatin1(sentence));
    m_sentence->show();
}

void AnswerElsewhereBar::paintEvent(QPaintEvent *)
{
    // The sentence follows the light or dark look of the moment.
    const QColor ink = InvitePaint::color(Theme::ink2());
    // Setting a palette schedules another repaint, so it is done only when the colour differs;
    // otherwise each paint would cause the next.
    if (m_sentence->palette().color(QPalette::WindowText) != ink) {
        QPalette palette = m_sentence->palette();
        palette.setColor(QPalette::WindowText, ink);
        m_sentence->setPalette(palette);
    }
    RSVPBar::paintFrame(this);
}

} // namespace tessel::calendar
