#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

// One row of the calendar window's own menus: its text, look and keyboard shortcut, the rows of its
// submenu and what picking it does. Rows are told apart by `id`, which is the title unless given, so
// two rows of one menu with one title share an id. A plain value; every field can change after
// creation.
struct CMItem
{
    using Section = QList<CMItem>;

    explicit CMItem(const QString &title, const QString &id = {});

    QString id;
    QString title;
    QString symbol;           // a bundled symbol's name, drawn before the title; empty for none
    bool checked = false;     // the current choice: a checkmark, a semibold title, read as selected
    bool destructive = false; // title and symbol in the theme's `now` colour
    bool disabled = false;    // cannot be picked, drawn at 40 %, skipped by the arrow keys
    std::optional<QString> badge;
    std::optional<Qt::Key> key; // the shortcut's key, mapped by the caller with the port's key rule
    Qt::KeyboardModifiers mods;
    QList<Section> children; // a row with at least one section (even an empty one) has a submenu
    std::function<void()> action;

    [[nodiscard]] bool hasSubmenu() const { return !children.isEmpty(); }
    // The shortcut's text: Ctrl, Alt and Shift in that order, then the key ("Ctrl+Shift+N", "Alt+2",
    // "Ctrl+Left", a bare "N"); none without a key.
    [[nodiscard]] std::optional<QString> shortcutLabel() const;
    // The shortcut as a key sequence; empty without a key.
    [[nodiscard]] QKeySequence sequence() const;
};

} // namespace tessel::calendar
