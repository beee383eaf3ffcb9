#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;

namespace tessel::menubar {

// One option of a settings picker: the value the owner stores and the label a person reads.
struct ChoiceOption
{
    QVariant value;
    QString label;
    bool operator==(const ChoiceOption &) const = default;
};
// An optional colour text ("#" and six or three hexadecimal digits) for a value's dot.
using ChoiceDot = std::function<std::optional<QString>(const QVariant &)>;
using ChoicePick = std::function<void(const QVariant &)>;

// The list inside a picker's popover: every option with a check mark on the selected one, optional
// colour dots, a search field from 13 options up, and a keyboard cursor. Up and Down move the cursor
// (clamped), Home and End jump, Return picks the cursor's row (nothing when no row shows); a click
// picks its row. It stores nothing: `pick` gets the value. Values compare for equality only. Built
// each time the popover opens, with an empty query and the cursor on the selected row. Main thread.
class ChoiceList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int listWidth = 260;
    static constexpr int searchFrom = 13;
    static constexpr int maxListHeight = 320;

    ChoiceList(const QList<ChoiceOption> &options, const QVariant &selected, const ChoiceDot &dot,
               ChoicePick pick, QWidget *parent = nullptr);

    // Positions in `options` of the rows shown for the query, in order: every option for an empty
    // query, else those whose label holds the query, case aside by the locale's rules.
    [[nodiscard]] static QList<int> shownFor(const QList<ChoiceOption> &options, const QString &query);
    [[nodiscard]] QList<ChoiceOption> shown() const;
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] int cursor() const { return m_cursor; }
    void setCursor(int cursor);
    // The search field; none below 13 options.
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    // The rows' widget (it takes the keyboard when there is no search field) and a shown row's
    // rectangle in it.
    [[nodiscard]] QWidget *rows() const { return m_rows; }
    [[nodiscard]] QRect rowRect(int position) const;
    // Where the keyboard goes when the list is shown: the search field, else the rows.
    [[nodiscard]] QWidget *focusTarget() const;
    // Handles the list's keys; true when it consumed the key.
    bool handleKey(int key);

    [[nodiscard]] const QList<ChoiceOption> &options() const { return m_options; }
    [[nodiscard]] QVariant selected() const { return m_selected; }
    [[nodiscard]] std::optional<QString> dotText(const QVariant &value) const;

signals:
    // The shown rows changed (the query did), so the list's height may have.
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshRows();

    QList<ChoiceOption> m_options;
    QVariant m_selected;
    ChoiceDot m_dot;
    ChoicePick m_pick;
    QString m_query;
    QList<int> m_shown;
    int m_cursor = 0;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
};

} // namespace tessel::menubar
