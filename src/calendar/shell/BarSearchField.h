#pragma once

#include "calendar/shell/SearchScope.h"

#include <QWidget>

class QLineEdit;

namespace tessel::calendar {

class ChromeButton;
class TesselMenu;

// The top bar's search field, 250 by 30 (narrower where the bar has less room): the scope menu (a magnifying
// glass and a chevron, tinted with the accent unless the scope is All), the text field ("Search", or "Search
// title", "Search place", "Search people") and, while it holds text, a clear button that keeps the focus. The
// capsule's edge takes the accent while the field has the keyboard focus. Return and Escape are handed to the
// bar. Owned by the top bar; main thread.
class BarSearchField : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize fieldSize{250, 30};
    static constexpr int menuWidth = 190;

    explicit BarSearchField(SearchScope scope, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *edit() const { return m_edit; }
    [[nodiscard]] TesselMenu *scopeMenu() const { return m_menu; }
    [[nodiscard]] ChromeButton *scopeFace() const { return m_face; }
    [[nodiscard]] ChromeButton *clearButton() const { return m_clear; }
    [[nodiscard]] SearchScope scope() const { return m_scope; }
    [[nodiscard]] bool focused() const;
    // Shows `scope`: placeholder, tint, tooltip and the menu's checkmark.
    void setScope(SearchScope scope);

    [[nodiscard]] QSize sizeHint() const override { return fieldSize; }

signals:
    // A row of the scope menu was chosen.
    void scopePicked(tessel::calendar::SearchScope scope);
    void returnPressed();
    void escapePressed();
    void focusChanged(bool focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    SearchScope m_scope;
    QLineEdit *m_edit;
    ChromeButton *m_face;
    TesselMenu *m_menu;
    ChromeButton *m_clear;
};

} // namespace tessel::calendar
