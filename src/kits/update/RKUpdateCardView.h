#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessel {

// The ready-to-install card's content: the application's icon, "<appName> <version> is ready", the
// release notes (or a one-line explanation), a "See what's new" link when an address is known, the
// box to install silently from now on, and the buttons Later (left out for a critical update) and
// Update Now. 380 px wide and as tall as its text needs. The notes, the address and whether the
// update is critical are read from the updater when the card is built. Main thread.
class RKUpdateCardView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 380;

    RKUpdateCardView(const QString &appName, const QString &version, const QColor &accent, const QIcon &icon,
                     std::function<void()> onLater, std::function<void()> onUpdateNow,
                     QWidget *parent = nullptr);

    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QLabel *notes() const { return m_notes; }
    [[nodiscard]] QLabel *link() const { return m_link; }
    [[nodiscard]] QCheckBox *silentBox() const { return m_silent; }
    [[nodiscard]] QPushButton *laterButton() const { return m_later; }
    [[nodiscard]] QPushButton *updateNowButton() const { return m_updateNow; }
    [[nodiscard]] QColor accent() const { return m_accent; }
    // As tall as the wrapped text needs at the card's width.
    [[nodiscard]] QSize sizeHint() const override;
    // Breaks a check box's text onto a second line where it would not fit `width`.
    static void fitBoxText(QCheckBox *box, int width);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyInk();

    QColor m_accent;
    std::function<void()> m_onLater;
    std::function<void()> m_onUpdateNow;
    QLabel *m_title = nullptr;
    QLabel *m_notes = nullptr;
    QLabel *m_link = nullptr;
    QCheckBox *m_silent = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_updateNow = nullptr;
};

} // namespace tessel
