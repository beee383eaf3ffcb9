#pragma once

#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace tessel::calendar {

class SettingsText;

// A row of a settings card as a label only: the title (wrapping, leading-aligned), a gap of at least
// 8, then an optional value in the muted colour and an optional symbol (a bundled symbol's name) in the
// muted colour that assistive technology does not read. At least 48 tall; the whole row takes
// clicks, so the caller makes it act by listening to `clicked`; a caller that gives it the keyboard
// focus (a focus policy) makes Space and Return click it too, and its card rings it while it has the
// focus. Main thread.
class SettingsRowLabel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 48;

    SettingsRowLabel(const QString &title, const std::optional<QString> &value = std::nullopt,
                     const std::optional<QString> &mark = std::nullopt, QWidget *parent = nullptr);
    [[nodiscard]] QString title() const;
    [[nodiscard]] std::optional<QString> value() const;
    [[nodiscard]] std::optional<QString> mark() const { return m_mark; }
    [[nodiscard]] SettingsText *titleLabel() const { return m_title; }
    [[nodiscard]] SettingsText *valueLabel() const { return m_value; }
    void setTitle(const QString &title);
    void setValue(const QString &value);
    void setMark(const QString &mark);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateCard();

    SettingsText *m_title = nullptr;
    SettingsText *m_value = nullptr;
    QHBoxLayout *m_row = nullptr;
    std::optional<QString> m_mark;
    QWidget *m_markBox = nullptr;
};

} // namespace tessel::calendar
