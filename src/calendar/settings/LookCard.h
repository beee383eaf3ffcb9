#pragma once

#include <QWidget>

class QGridLayout;

namespace tessel::calendar {

class LookSwatch;
class SettingsSegments;
class SettingsText;

// The content of the settings sheet's Look card: light or dark ("appearance"), the colour themes as
// `LookSwatch`es in a grid of as many columns at least 150 wide as fit, 10 apart, and the sidebar
// style ("theme.sidebar") with a line saying what it does. A theme pick stores "theme.id", makes the
// theme active at once and counts a use of the look; each change of the appearance or the sidebar
// counts one use, and opening the card counts none. It follows the three keys when they change
// elsewhere. Main thread.
class LookCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int gridSpacing = 10;

    explicit LookCard(QWidget *parent = nullptr);

    [[nodiscard]] SettingsSegments *appearancePicker() const { return m_appearance; }
    [[nodiscard]] SettingsSegments *sidebarPicker() const { return m_sidebar; }
    [[nodiscard]] SettingsText *sidebarExplanation() const { return m_explanation; }
    [[nodiscard]] QList<LookSwatch *> swatches() const { return m_swatches; }
    [[nodiscard]] int columns() const { return m_columns; }
    // The line under the sidebar picker for a stored value.
    [[nodiscard]] static QString sidebarText(const QString &value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow(const QString &key);
    void fillGrid();
    void placeSwatches();
    void pickTheme(const QString &id);

    SettingsSegments *m_appearance = nullptr;
    SettingsSegments *m_sidebar = nullptr;
    SettingsText *m_explanation = nullptr;
    QWidget *m_gridHolder = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<LookSwatch *> m_swatches;
    int m_columns = 0;
};

} // namespace tessel::calendar
