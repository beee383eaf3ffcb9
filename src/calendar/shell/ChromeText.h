#pragma once

#include "platform/DynamicColor.h"

#include <QFont>
#include <QWidget>

namespace tessel::calendar {

// A painted text of the window's chrome in a theme colour: one line cut with an ellipsis, or wrapped
// onto as many lines as it needs (at most `maxLines` when that is set), growing in height rather than
// cutting. The colour resolves at paint time, so a change of scheme shows without a rebuild. Text
// from outside is drawn as plain text. Owned by the view that places it; main thread.
class ChromeText : public QWidget
{
    Q_OBJECT
public:
    ChromeText(const QString &text, const QFont &font, const DynamicColor &ink, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    void setInk(const DynamicColor &ink);
    void setTextFont(const QFont &font);
    [[nodiscard]] QFont textFont() const { return m_font; }
    // Wrapped onto several lines (0 for no limit); otherwise one line.
    void setWrap(bool wrap, int maxLines = 0);
    void setAlignment(Qt::Alignment alignment);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_wrap; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QStringList lines(qreal width) const;
    QString m_text;
    QFont m_font;
    DynamicColor m_ink;
    bool m_wrap = false;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace tessel::calendar
