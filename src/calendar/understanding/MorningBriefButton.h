#pragma once

#include "platform/DynamicColor.h"

#include <QAbstractButton>
#include <QFont>

namespace tessel::calendar {

// A plain button of the morning-brief card, painted as one line: an optional leading symbol, a title
// that is never cut, an optional detail that takes what room is left (cut with an ellipsis), and an
// optional trailing symbol at the far end. Colours are theme roles, resolved at paint time. Main thread.
class MorningBriefButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Symbol
    {
        QString name;
        qreal size = 12;
        DynamicColor role;
    };

    explicit MorningBriefButton(QWidget *parent = nullptr);

    void setLeading(const Symbol &symbol);
    void setTitle(const QString &title, const QFont &font, const DynamicColor &role);
    void setDetail(const QString &detail, const QFont &font, const DynamicColor &role);
    void setTrailing(const Symbol &symbol);

    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] QString trailingSymbol() const { return m_trailing.name; }
    // The detail as drawn at the current width (elided), empty when there is none.
    [[nodiscard]] QString shownDetail() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal fixedWidth() const;

    Symbol m_leading;
    Symbol m_trailing;
    QFont m_titleFont;
    DynamicColor m_titleRole;
    QString m_detail;
    QFont m_detailFont;
    DynamicColor m_detailRole;
};

} // namespace tessel::calendar
