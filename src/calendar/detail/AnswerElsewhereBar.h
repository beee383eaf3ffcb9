#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessel::calendar {

class CapsuleButton;

// The bottom bar of an invitation this program cannot answer: one full-width button that hands the
// invitation's calendar text to the desktop's calendar application (the default handler of
// "text/calendar"), which answers it. Which application that is, is asked off the main thread as the
// bar is made; until the answer the button waits disabled, and it stays disabled, with a sentence
// saying why, when no other application is registered or the invitation has no calendar text here.
// Made by the event detail; main thread.
class AnswerElsewhereBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *title = "Answer in your calendar app";
    static constexpr const char *mimeType = "text/calendar";
    static constexpr const char *noHandler =
        "No calendar app on this computer opens invitations, so this one can't be answered here.";
    static constexpr const char *noFile =
        "This invitation has no calendar file on this computer to hand to a calendar app.";
    static constexpr const char *notHanded = "The invitation could not be handed to your calendar app.";
    static constexpr int height = 50;

    // `calendarText`: the invitation's own calendar text, none when it has none here.
    AnswerElsewhereBar(std::optional<QByteArray> calendarText, QString eventTitle, QWidget *parent = nullptr);

    [[nodiscard]] CapsuleButton *button() const { return m_button; }
    // The sentence under the button; hidden while there is nothing to say.
    [[nodiscard]] QLabel *sentence() const { return m_sentence; }
    // Whether the desktop's answer has come (or none was needed).
    [[nodiscard]] bool settled() const { return m_settled; }

signals:
    void settledChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void handlerFound(const QString &desktopEntry);
    void handOver();
    void say(const char *sentence);

    std::optional<QByteArray> m_text;
    QString m_eventTitle;
    CapsuleButton *m_button = nullptr;
    QLabel *m_sentence = nullptr;
    bool m_settled = false;
};

} // namespace tessel::calendar
