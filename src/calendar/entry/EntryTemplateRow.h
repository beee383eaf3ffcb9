#pragma once

#include "platform/DynamicColor.h"

#include <QAbstractButton>

#include <functional>

namespace tessel::calendar {

// One saved template in the sidebar entry panel: a dot in its calendar's colour, the title, the place
// and the time on a card that takes the click. It lays out in the first of three arrangements that
// fits its width: everything on one line; the place left out; the title on up to two lines. Its
// context menu offers "Delete Template". Owned by the panel; main thread.
class EntryTemplateRow : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Arrangement { full, noPlace, wrapped };
    static constexpr int padX = 8;
    static constexpr int minHeight = 44;
    static constexpr int dot = 9;
    static constexpr int gap = 9;
    static constexpr int minSpace = 6;
    static constexpr int radius = 8;
    static constexpr const char *help = "Fill in this template, then press Return to add it";
    static constexpr const char *deleteTitle = "Delete Template";

    using ColorSource = std::function<DynamicColor()>;
    EntryTemplateRow(const QString &title, const QString &place, const QString &time, ColorSource color,
                     QWidget *parent = nullptr);

    [[nodiscard]] Arrangement arrangement(int width) const;
    [[nodiscard]] QString time() const { return m_time; }
    [[nodiscard]] QColor dotColor() const { return m_color().resolve(palette()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    [[nodiscard]] QFont smallFont() const;
    [[nodiscard]] QStringList titleLines(int width) const;

    QString m_title;
    QString m_place;
    QString m_time;
    ColorSource m_color;
};

} // namespace tessel::calendar
