#pragma once

#include "calendar/model/Occurrence.h"

#include <QAbstractButton>

#include <optional>

namespace tessel::calendar {

// One search result: a calendar-coloured bar, when it happens, its title on at most two lines and,
// when there is one, a detail line: the attendee who matched (a person symbol) or else its place (a
// pin). The row paints its part of the day's card (rounded at the first and last row, a hairline
// between rows), takes clicks on its whole rectangle and reads as one element. Owned by the result
// list; main thread.
class SearchResultRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 48;

    SearchResultRow(const Occurrence &occurrence, const std::optional<QString> &person,
                    QWidget *parent = nullptr);

    // "All day", "All day, 3 days", or the span of its times in the system zone.
    [[nodiscard]] static QString whenLine(const Occurrence &occurrence);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] QString when() const { return m_when; }
    // The detail's symbol ("person" or "mappin") and text; empty without a detail line.
    [[nodiscard]] QString detailSymbol() const { return m_detailSymbol; }
    [[nodiscard]] QString detail() const { return m_detail; }
    void setPlace(bool first, bool last);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QStringList titleLines(int width) const;
    Occurrence m_occurrence;
    QString m_when;
    QString m_detailSymbol;
    QString m_detail;
    bool m_first = true;
    bool m_last = true;
};

} // namespace tessel::calendar
