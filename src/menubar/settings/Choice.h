#pragma once

#include "menubar/settings/ChoiceList.h"

#include <QAbstractButton>
#include <QPointer>

namespace tessel::menubar {

// The settings pages' picker: a 220-wide capsule showing the selected option's label (with its colour
// dot when the owner gives one) and up-and-down chevrons. A click, Space or Return opens a popover
// under it holding a `ChoiceList`; a pick there calls the owner's `pick` with the value, then closes
// the popover. Escape or a click outside closes it without a pick. A selection that matches no option
// reads "Choose". The owner stores the value; the picker keeps nothing. Main thread.
class Choice : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int buttonWidth = 220;

    Choice(const QList<ChoiceOption> &options, const QVariant &selected, ChoicePick pick,
           QWidget *parent = nullptr);
    Choice(const QList<ChoiceOption> &options, const QVariant &selected, const ChoiceDot &dot,
           ChoicePick pick, QWidget *parent = nullptr);
    ~Choice() override;

    // The label of the first option whose value equals the selection, else "Choose".
    [[nodiscard]] QString label() const;
    // The selection's dot: none without a dot function or when it gives no text; an invalid text
    // gives the accent.
    [[nodiscard]] std::optional<QColor> dotColor() const;
    [[nodiscard]] const QList<ChoiceOption> &options() const { return m_options; }
    [[nodiscard]] QVariant selected() const { return m_selected; }

    [[nodiscard]] bool isOpen() const { return m_popover != nullptr; }
    void setOpen(bool open);
    // While open: the popover window (a `Qt::Popup`) and its list.
    [[nodiscard]] QWidget *popover() const { return m_popover; }
    [[nodiscard]] ChoiceList *list() const { return m_list; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void popoverClosed();

    QList<ChoiceOption> m_options;
    QVariant m_selected;
    ChoiceDot m_dot;
    ChoicePick m_pick;
    QPointer<QWidget> m_popover;
    QPointer<ChoiceList> m_list;
};

} // namespace tessel::menubar
