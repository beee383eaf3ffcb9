/*
 * Builds a row of equally wide segments and translates between their values and a button group. A
 * button's id in the group is its option's index in m_options, so the two must keep the same order
 * and length. Clicks arrive through idClicked, which setChecked does not emit; that is why
 * setSelected can move the mark without reaching the callback.
 */
#include "calendar/settings/SettingsSegments.h"

#include "calendar/settings/SettingsSegment.h"

#include <QButtonGroup>
#include <QHBoxLayout>

namespace tessel::calendar {

SettingsSegments::SettingsSegments(const QString &title, const QList<Option> &options,
                                   const QString &selected, std::function<void(const QString &)> pick,
                                   QWidget *parent)
    : QWidget(parent), m_options(options)
{
    setObjectName(QStringLiteral("settingsSegments"));
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_group = new QButtonGroup(this);
    for (int i = 0; i < options.size(); ++i) {
        auto *button = new SettingsSegment(options.at(i).title, this);
        m_group->addButton(button, i);
        row->addWidget(button, 1);
    }
    setSelected(selected);
    connect(m_group, &QButtonGroup::idClicked, this, [this, pick](int index) {
        // The mark is settled before the callback runs, so a callback that asks for selected()
        // gets the new value.
        setSelected(m_options.at(index).value);
        if (pick) pick(m_options.at(index).value);
    });
}

void SettingsSegments::setSelected(const QString &value)
{
    // Exclusive only while one is marked, so an unknown value can leave every segment unmarked.
    m_group->setExclusive(false);
    for (int i = 0; i < m_options.size(); ++i)
        m_group->button(i)->setChecked(m_options.at(i).value == value);
    m_group->setExclusive(true);
}

QString SettingsSegments::selected() const
{
    // The group answers -1 when no segment is checked, which must not be used as an index.
    const int index = m_group->checkedId();
    return index >= 0 ? m_options.at(index).value : QString();
}

void SettingsSegments::click(const QString &value)
{
    // Going through the button's own click() runs the idClicked path, callback included. A value
    // that no option has clicks nothing.
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options.at(i).value == value) m_group->button(i)->click();
}

} // namespace tessel::calendar
