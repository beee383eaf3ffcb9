#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::menubar {

class PanelButton;

// The panel's bottom edge: the alerts-off notice with "Turn on" (signed in with alerts off on this
// computer), the row "Open Tessel Calendar", "Feedback", "Quit" and the settings gear, and the version
// line. Buttons that open a window close the panel first; "Quit" does not. The buttons run the panel's
// actions (`PanelActions`), so the footer knows neither the settings window nor the quit sequence. The
// footer's only state is which button is under the pointer: that button alone shows the wash.
class PanelFooter : public QWidget
{
    Q_OBJECT
public:
    PanelFooter(std::function<void()> close, bool alertsOff, std::function<void()> turnOn,
                QWidget *parent = nullptr);

    // The application's version ("" when it has none).
    [[nodiscard]] static QString version();
    // "Tessel Calendar " and the version.
    [[nodiscard]] static QString versionLine();

    [[nodiscard]] std::optional<QString> hover() const { return m_hover; }
    [[nodiscard]] bool washed(const QString &key) const { return m_hover == key; }
    // The buttons by title ("Open Tessel Calendar", "Feedback", "Quit", "gear", "Turn on").
    [[nodiscard]] PanelButton *button(const QString &key) const;
    [[nodiscard]] bool showsNotice() const { return m_alertsOff; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PanelButton *verb(const QString &title, std::function<void()> action);
    void hoverChanged(const QString &key, bool inside);

    bool m_alertsOff;
    std::optional<QString> m_hover;
    QList<PanelButton *> m_buttons;
    QWidget *m_notice = nullptr;
};

} // namespace tessel::menubar
