#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tessel::calendar {

class SettingsText;

// A titled card of the calendar window's settings sheet: the title upper-cased (12 semibold, 1.4 of
// tracking, in the accent; read by assistive technology once, as given, as a heading), the rows in a
// column on a rounded card (the theme's card colour and radius, a hairline border, 16 in at the sides
// and 4 at the top and bottom), and the blurb under it in the muted colour, wrapping over as many
// lines as it needs. 8 between the three. Rows are added with `addRow` and owned by the card. Main
// thread.
class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    SettingsCard(const QString &title, const QString &blurb, QWidget *parent = nullptr);
    void addRow(QWidget *row);
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] SettingsText *titleLabel() const { return m_title; }
    [[nodiscard]] SettingsText *blurbLabel() const { return m_blurb; }
    // The card's rows in order (hairlines included).
    [[nodiscard]] QList<QWidget *> rows() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsText *m_title = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    SettingsText *m_blurb = nullptr;
};

} // namespace tessel::calendar
