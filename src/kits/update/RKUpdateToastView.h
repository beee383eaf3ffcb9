#pragma once

#include <QIcon>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace tessel {

// The updated-to toast's content, one row at its own size: the application's icon (22 px),
// "<appName> updated to <version>", a middle dot and "See what's new" when an address is known, and a
// close button. A rounded raised plate behind it; the pointer entering and leaving is told to
// `onHover`. Main thread.
class RKUpdateToastView : public QWidget
{
    Q_OBJECT
public:
    RKUpdateToastView(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL,
                      const QIcon &icon, QWidget *parent = nullptr);

    std::function<void(bool)> onHover = [](bool) {};
    std::function<void()> onClose = [] {};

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
    void applyInk();

    QLabel *m_message = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_link = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace tessel
