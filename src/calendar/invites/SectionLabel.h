#pragma once

#include <QLabel>

namespace tessel::calendar {

// A section's caption in the invitation views: its text in capitals, 12-pixel semibold with 1.4 of
// tracking, in `accent`, 4 pixels in from the sides. Accessibility reads it as a heading. Main thread.
class SectionLabel : public QLabel
{
    Q_OBJECT
public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
    // The text as given (the label shows it upper-cased).
    [[nodiscard]] QString sourceText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace tessel::calendar
