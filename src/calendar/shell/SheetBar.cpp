/*
 * Builds a fixed-height row of blank space, a stretching title and a Done button. The click is not
 * connected here: the bar's user takes the button from done() and decides what it does.
 */
#include "calendar/shell/SheetBar.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromeText.h"

#include <QHBoxLayout>

namespace tessel::calendar {

SheetBar::SheetBar(const QString &title, int height, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    auto *heading = new ChromeText(title, Theme::font(Theme::TextStyle::headline), Theme::ink(), this);
    heading->setAlignment(Qt::AlignCenter);
    ChromeButton::Face done;
    done.text = QStringLiteral("Done");
    done.font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    done.ink = Theme::accentInk();
    done.padding = 8;
    done.minimum = QSize(44, 32);
    m_done = new ChromeButton(done, this);
    // Needs the button to exist already, since its size hint sets the blank width: a 60-pixel
    // button puts 60 pixels before the title.
    row->addSpacing(m_done->sizeHint().width());
    row->addWidget(heading, 1);
    row->addWidget(m_done);
}

} // namespace tessel::calendar
