/*
 * Paints a clickable row 44 points high from both ends towards the middle. The painter handed to
 * PanelButton places the plus sign from the left edge, then the shortcut and the badge from the
 * right edge, and leaves the prompt what remains between them. It holds its own copy of the
 * shortcut, so m_shortcut serves the getter alone.
 */
#include "menubar/panel/QuickAddRow.h"

#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelPaint.h"
#include "menubar/panel/PanelSymbols.h"

#include <QPainter>

namespace tessel::menubar {

QuickAddRow::QuickAddRow(const QString &shortcut, std::function<void()> action, QWidget *parent)
    : PanelButton(
          QSize(352, 44),
          [shortcut](QPainter &p, const PanelButton &b) {
              const QRectF r = QRectF(b.rect());
              PanelPaint::roundRect(p, r, 10, Theme::card(), b.hovered() ? Theme::accent() : Theme::line(),
                                    1);
              qreal x = 12;
              PanelSymbols::draw(p, QStringLiteral("plus"), QRectF(x, 0, 14, r.height()), 13,
                                 Theme::accentInk());
              x += 14 + 9;
              // The free space shrinks from both sides: in a row 352 wide the prompt starts at 12
              // + 14 + 9 = 35 and this edge starts at 340.
              qreal right = r.width() - 12;
              if (!shortcut.isEmpty()) {
                  const QFont keys = PanelPaint::font(11);
                  const qreal w = PanelPaint::textWidth(shortcut, keys) + 1;
                  PanelPaint::line(p, QRectF(right - w, 0, w, r.height()), shortcut, keys, Theme::muted());
                  right -= w + 9;
              }
              const QFont badgeFont = PanelPaint::font(9.5, QFont::Bold, 0.4);
              const QString ai = tr("AI");
              const qreal bw = PanelPaint::textWidth(ai, badgeFont) + 10;
              const qreal bh = PanelPaint::lineHeight(badgeFont) + 4;
              const QRectF badge(right - bw, (r.height() - bh) / 2, bw, bh);
              PanelPaint::roundRect(p, badge, 5, Theme::accentSoft());
              PanelPaint::line(p, badge, ai, badgeFont, Theme::accentInk(), Qt::AlignCenter);
              PanelPaint::line(p, QRectF(x, 0, std::max<qreal>(0, badge.left() - 6 - x), r.height()),
                               tr("New event, in plain words"), PanelPaint::font(13), Theme::ink2());
          },
          std::move(action), parent),
      m_shortcut(shortcut)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("New event"));
    // The painter does not read this text, so a change of wording has to be made in both places.
    setText(tr("New event, in plain words"));
}

} // namespace tessel::menubar
