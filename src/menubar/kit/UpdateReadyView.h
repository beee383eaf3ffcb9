#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessel::menubar {

// The application's own offer of an update that is ready: "My App v<version> is ready" (or "My App is
// up to date" when nothing waits), the notes or a one-line explanation, a "Learn more" link, the box to
// update silently from now on, and Later (not for a critical update) and Update Now. The waiting
// version is read from the standard defaults key "myapp.pendingUpdate" and followed while the view
// shows. Later and Update Now close the window that holds the view. Complete but not shown: the
// update experience shows the kit's own card instead. Main thread.
class UpdateReadyView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *pendingKey = "myapp.pendingUpdate";

    explicit UpdateReadyView(QWidget *parent = nullptr);

    [[nodiscard]] QString pendingUpdate() const;
    [[nodiscard]] QString appName() const { return QStringLiteral("My App"); }
    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QLabel *notes() const { return m_notes; }
    [[nodiscard]] QLabel *link() const { return m_link; }
    [[nodiscard]] QCheckBox *silentBox() const { return m_silent; }
    [[nodiscard]] QPushButton *laterButton() const { return m_later; }
    [[nodiscard]] QPushButton *updateNowButton() const { return m_updateNow; }
    // As tall as the wrapped text needs at the view's width.
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void dismiss();

    QLabel *m_title = nullptr;
    QLabel *m_notes = nullptr;
    QLabel *m_link = nullptr;
    QCheckBox *m_silent = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_updateNow = nullptr;
};

} // namespace tessel::menubar
