#pragma once

#include <QWidget>

class QLabel;

namespace tessel::calendar {

// The invitation panel's empty-state block: a large light symbol in `accent`, a display title in `ink`
// and a centred body in `ink2` that wraps, padded 40 above and below and 12 at the sides. Accessibility
// reads it as one element. Main thread.
class Quiet : public QWidget
{
    Q_OBJECT
public:
    Quiet(const QString &symbol, const QString &title, const QString &body, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString body() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QString m_symbol;
    QWidget *m_mark = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
};

} // namespace tessel::calendar
