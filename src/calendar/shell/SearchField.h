#pragma once

#include <QWidget>

class QLineEdit;

namespace tessel::calendar {

class ChromeButton;

// The search sheet's field: a magnifying glass, a one-line text field ("Event, place or person") and,
// while it holds text, a clear button, on a card with rounded corners. Owned by the search view;
// main thread.
class SearchField : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minHeight = 48;
    static constexpr const char *placeholder = "Event, place or person";

    explicit SearchField(QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *edit() const { return m_edit; }
    [[nodiscard]] ChromeButton *clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLineEdit *m_edit;
    ChromeButton *m_clear;
};

} // namespace tessel::calendar
