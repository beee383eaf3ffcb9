/*
 * Builds menu rows and gives a row's shortcut in two forms, key sequence and label text, both
 * limited to Ctrl, Alt and Shift.
 */
#include "calendar/menus/CMItem.h"

namespace tessel::calendar {

CMItem::CMItem(const QString &title, const QString &id) : id(id.isEmpty() ? title : id), title(title) {}

QKeySequence CMItem::sequence() const
{
    if (!key) return {};
    // Other modifiers, such as the keypad flag, are dropped to match the label.
    const Qt::KeyboardModifiers kept = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    return QKeySequence(QKeyCombination(kept, *key));
}

std::optional<QString> CMItem::shortcutLabel() const
{
    if (!key) return std::nullopt;
    QString text;
    if (mods & Qt::ControlModifier) text += QStringLiteral("Ctrl+");
    if (mods & Qt::AltModifier) text += QStringLiteral("Alt+");
    if (mods & Qt::ShiftModifier) text += QStringLiteral("Shift+");
    QString name = QKeySequence(*key).toString(QKeySequence::PortableText);
    // Longer names such as Left keep their spelling.
    if (name.size() == 1) name = name.toUpper();
    return text + name;
}

} // namespace tessel::calendar
