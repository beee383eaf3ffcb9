#pragma once

#include <QList>
#include <QPair>
#include <QScrollArea>

class QButtonGroup;
class QVBoxLayout;

namespace tessel::calendar {

class SettingsCard;

// The settings sheet's "Your use" page: a period (Week, Month or Year, rolling windows ending now),
// a "Counts" card with one row per counted feature of the calendar window's usage record (its
// sentence and how many times, most used first, ties by feature id), and "Clear your counts", which
// forgets the record at once and keeps the card empty for as long as the page lives. The counts are
// read off the main thread, since the record answers only when its queue does; each read carries a
// generation, and one that comes back after the period changed or the counts were cleared is
// dropped. The rows on screen stay until the new counts arrive. Main thread.
class YourUsePage : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 560;
    static constexpr int week = 7;
    static constexpr int month = 30;
    static constexpr int year = 365;

    explicit YourUsePage(QWidget *parent = nullptr);

    [[nodiscard]] int range() const { return m_range; }
    [[nodiscard]] bool cleared() const { return m_cleared; }
    [[nodiscard]] QList<QPair<QString, int>> rows() const { return m_rows; }
    [[nodiscard]] SettingsCard *countsCard() const { return m_card; }
    [[nodiscard]] QButtonGroup *periods() const { return m_periods; }
    // Reads the counts again (the page does so as it comes on screen and at every change).
    void reload();
    void setRange(int days);
    // "Clear your counts".
    void clearCounts();

signals:
    // The counts on screen changed.
    void rowsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setRows(const QList<QPair<QString, int>> &rows);
    void fillCard();

    int m_range = week;
    bool m_cleared = false;
    QList<QPair<QString, int>> m_rows;
    quint64 m_generation = 0;
    QButtonGroup *m_periods = nullptr;
    SettingsCard *m_card = nullptr;
};

} // namespace tessel::calendar
