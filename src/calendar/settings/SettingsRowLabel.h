#pragma once

#include <QWidget>

#include <optional>

namespace tessel::calendar {

class SettingsText;

// A row of a settings card as a label only: the title (wrapping, leading-aligned), a gap of at least
// 8, then an optional value in the muted colour and an optional symbol (a bundled symbol's name) in the
// muted colour that assistive technology does not read. At least 48 tall; the whole row takes
// clicks, so the caller makes it act by listening to `clicked`. Main thread.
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

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsText *m_title = nullptr;
    SettingsText *m_value = nullptr;
    std::optional<QString> m_mark;
    QWidget *m_markBox = nullptr;
};

} // namespace tessel::calendar
