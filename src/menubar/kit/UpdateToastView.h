#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace tessel::menubar {

// The content of the application's updated-to note, one row at its own size: a green check mark,
// "Updated to v<version>", a middle dot and "See what's new" when an address is known, and a close
// button, on a rounded raised plate. The name is carried, never shown. Main thread.
class UpdateToastView : public QWidget
{
    Q_OBJECT
public:
    UpdateToastView(
        const QString &appName, const QString &version, const std::optional<QUrl> &notesURL,
        std::function<void(bool)> onHover = [](bool) {}, std::function<void()> onClose = [] {},
        QWidget *parent = nullptr);

    [[nodiscard]] QString appName() const { return m_appName; }
    [[nodiscard]] QLabel *message() const { return m_message; }
    [[nodiscard]] QLabel *dot() const { return m_dot; }
    [[nodiscard]] QLabel *link() const { return m_link; }
    [[nodiscard]] QToolButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_appName;
    std::function<void(bool)> m_onHover;
    std::function<void()> m_onClose;
    QLabel *m_message = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_link = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace tessel::menubar
