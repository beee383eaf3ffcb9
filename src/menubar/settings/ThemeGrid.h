#pragma once

#include <QWidget>

#include <functional>

namespace tessel::menubar {

class ThemePick;

// Every colour theme as a `ThemePick`, in the themes' order, in a grid of as many columns at least
// `ThemePick::minimumWidth` wide as the width holds (one at the least), 12 apart across and down; the
// tiles share the width evenly. The theme whose id is `selected` is marked (none when no theme has
// that id); a click calls `pick` with the tile's theme id. Main thread.
class ThemeGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 12;

    ThemeGrid(const QString &selected, std::function<void(const QString &)> pick, QWidget *parent = nullptr);
    [[nodiscard]] QList<ThemePick *> picks() const { return m_picks; }
    // How many columns a width holds.
    [[nodiscard]] static int columnsFor(int width);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<ThemePick *> m_picks;
};

} // namespace tessel::menubar
