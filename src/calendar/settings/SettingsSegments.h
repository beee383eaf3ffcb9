#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;

namespace tessel::calendar {

// The settings sheet's segmented picker: one checkable segment per (value, title) in order, the
// segment whose value is `selected` marked (none when no value matches). A click marks the segment
// and hands its value to `pick`; setting the selection from outside calls nothing. Main thread.
class SettingsSegments : public QWidget
{
    Q_OBJECT
public:
    struct Option
    {
        QString value;
        QString title;
    };

    SettingsSegments(const QString &title, const QList<Option> &options, const QString &selected,
                     std::function<void(const QString &)> pick, QWidget *parent = nullptr);
    void setSelected(const QString &value);
    // The marked segment's value; empty when none is marked.
    [[nodiscard]] QString selected() const;
    [[nodiscard]] QList<Option> options() const { return m_options; }
    // Clicks the segment of a value, as a person would.
    void click(const QString &value);

private:
    QList<Option> m_options;
    QButtonGroup *m_group = nullptr;
};

} // namespace tessel::calendar
