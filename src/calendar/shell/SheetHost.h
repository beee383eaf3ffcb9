#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class EasyDismiss;
class ShortcutRegistry;

// The calendar window's sheets: each is a panel centred inside the window over a scrim that takes
// every click behind it, stacked in the order they opened, each with its dismiss action. While a
// sheet shows, the window's keys claimed by anything it covers rest (the window's own keys, and those
// of the top sheet and what stands in it, stay). A sheet gets
// its size hint (its height for that width when its text wraps), capped to the window less `margin`
// on every side: a sheet must let itself be made smaller, its content scrolling inside it. A click on
// the top scrim is a click on the window behind that sheet (it reaches nothing else); a sheet that
// closes itself (`QWidget::close`) is removed as `close` removes it, and the keyboard goes back to
// what had it before that sheet came (in the sheet below, if any). Window commands
// treat a window whose host holds a sheet as showing a sheet: Ctrl+W runs the top sheet's dismiss.
// Built by the calendar window root over its whole area; main thread; lives with the window.
class SheetHost : public QWidget
{
    Q_OBJECT
public:
    static constexpr int margin = 24;
    static constexpr double scrimOpacity = 0.28;

    explicit SheetHost(QWidget *window);
    // Sheets die with the host's children, after its own members: it stops hearing of them first.
    ~SheetHost() override;

    // The host inside a top-level window, if any.
    [[nodiscard]] static SheetHost *of(const QWidget *window);

    // Shows `sheet` on top. `dismiss` is what closes it (Ctrl+W, Escape, a click behind); without
    // one the sheet simply closes. With `easyDismiss` Escape and a click behind close it too.
    void present(QWidget *sheet, std::function<void()> dismiss = {}, bool easyDismiss = false);
    // Removes a sheet (and deletes it later); a sheet above it stays.
    void close(QWidget *sheet);
    // Runs the top sheet's dismiss action; false when there is no sheet.
    bool dismissTop();

    // The sheets still there: a sheet deleted directly counts no more, even before its layer goes (a
    // widget says it is destroyed while its guards still point at it).
    [[nodiscard]] int count() const;
    [[nodiscard]] QWidget *top() const;
    // Whether `sheet` is on the host now.
    [[nodiscard]] bool holds(const QWidget *sheet) const;
    // Whether a sheet lies above `sheet`.
    [[nodiscard]] bool covered(const QWidget *sheet) const;
    // The scrim below a sheet (tests click it).
    [[nodiscard]] QWidget *scrimOf(const QWidget *sheet) const;
    // Whether the top sheet lies over `widget`: anything but that sheet, what stands in it and what
    // holds the sheets.
    [[nodiscard]] bool covers(const QWidget *widget) const;

signals:
    void sheetsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Layer
    {
        QPointer<QWidget> scrim;
        QPointer<QWidget> sheet;
        // What had the keyboard when the sheet came: it has it again when the sheet goes.
        QPointer<QWidget> focusBefore;
        std::function<void()> dismiss;
        QPointer<EasyDismiss> watcher;
    };
    void relayout();
    void dropGone();

    QList<Layer> m_layers;
    QPointer<ShortcutRegistry> m_keys;
};

} // namespace tessel::calendar
