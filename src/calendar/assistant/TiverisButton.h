#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// The assistant's capsule button, without system chrome: a title (subheadline, semibold) with an
// optional symbol before it, 12 points of space on each side (16 with a symbol), at least 44 tall.
// A primary button is the accent with on-accent text; the others are the soft accent with the accent
// ink. The whole capsule takes the click. Main thread.
class TiverisButton : public QAbstractButton
{
    Q_OBJECT
public:
    TiverisButton(const QString &title, bool primary, const QString &symbol = QString(),
                  QWidget *parent = nullptr);

    [[nodiscard]] bool primary() const { return m_primary; }
    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int padding() const { return m_symbol.isEmpty() ? 12 : 16; }
    bool m_primary;
    QString m_symbol;
};

} // namespace tessel::calendar
