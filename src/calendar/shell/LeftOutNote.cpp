/*
 * Shows or hides a one-line warning according to the store's list of left-out files. The
 * constructor builds a headline and a button, then `refresh` runs once and again on each change
 * signal, rewriting the texts before it decides on visibility. A click, Return or Enter all end in
 * the `onShow` callback. The store is held by reference, so it must outlive the note.
 */
#include "calendar/shell/LeftOutNote.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int leftOutPadX = 14;
constexpr qreal leftOutSymbol = 12;
// The tooltip names this many files at most, then counts the rest.
constexpr qsizetype leftOutTipFiles = 8;
} // namespace

LeftOutNote::LeftOutNote(const CalendarStore &store, std::function<void()> onShow, QWidget *parent)
    : QWidget(parent), m_store(store), m_onShow(std::move(onShow))
{
    setObjectName(QStringLiteral("LeftOutNote"));
    auto *row = new QHBoxLayout(this);
    // The left margin of 14 + 12 + 8 = 34 leaves room for the symbol, which `paintEvent` draws at
    // x 14 to 26 and which is no widget of the layout. The top margin of 1 keeps the row off the
    // painted line. On the right, 8 and the button's own padding of 6 make 14 again.
    row->setContentsMargins(leftOutPadX + int(leftOutSymbol) + 8, 1, leftOutPadX - 6, 0);
    row->setSpacing(8);
    m_headline = new ChromeText(QString(), ChromePaint::font(12, QFont::Medium), Theme::ink2(), this);
    row->addWidget(m_headline, 1);
    ChromeButton::Face face;
    face.text = QString::fromLatin1(showTitle);
    face.font = ChromePaint::font(12, QFont::DemiBold);
    face.ink = Theme::accentInk();
    face.padding = 6;
    face.minimum = QSize(44, lineHeight - 6);
    m_show = new ChromeButton(face, this);
    // Return as well as Space: the button reads as a link to the list.
    m_show->installEventFilter(this);
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        if (m_onShow) m_onShow();
    });
    row->addWidget(m_show);
    // Hidden explicitly, or showing the parent would show this child as well, even with an empty
    // list.
    hide();
    connect(&store, &CalendarStore::leftOutFilesChanged, this, &LeftOutNote::refresh);
    refresh();
}

QString LeftOutNote::headline(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 calendar file is not shown whole")
                      : QStringLiteral("%1 calendar files are not shown whole").arg(count);
}

void LeftOutNote::refresh()
{
    const QList<CalendarStore::LeftOut> &files = m_store.leftOutFiles();
    const bool wanted = !files.isEmpty();
    // With an empty list the old texts stay, as the line is about to hide.
    if (wanted) {
        m_headline->setText(headline(files.size()));
        setAccessibleName(m_headline->text());
        m_show->setAccessibleName(QStringLiteral("Show the calendar files not shown whole"));
        QStringList tip;
        // With 10 files the tooltip has 8 paths and then "and 2 more"; with exactly 8 there is no
        // closing count.
        for (qsizetype i = 0; i < std::min(files.size(), leftOutTipFiles); ++i)
            tip.append(files[i].path);
        if (files.size() > leftOutTipFiles)
            tip.append(QStringLiteral("and %1 more").arg(files.size() - leftOutTipFiles));
        setToolTip(tip.join(QLatin1Char('\n')));
        m_show->setToolTip(toolTip());
    }
    // `isVisibleTo` asks whether the note would show along with its parent, so the test also holds
    // before the window is on screen. The signal goes out only on a real change, while a new count
    // alone just updates the text above.
    if (wanted == isVisibleTo(parentWidget())) return;
    setVisible(wanted);
    emit shownChanged();
}

QSize LeftOutNote::sizeHint() const
{
    return {480, lineHeight};
}

bool LeftOutNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_show && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Going through `click` keeps the keyboard on the same path as the mouse; returning
            // true stops the key from travelling further.
            m_show->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LeftOutNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ChromePaint::color(Theme::raised(), this));
    painter.fillRect(QRect(0, 0, width(), 1), ChromePaint::color(Theme::line(), this));
    SymbolImage::draw(painter, QStringLiteral("exclamationmark.triangle.fill"),
                      QRectF(leftOutPadX, 1, leftOutSymbol, height() - 1), leftOutSymbol,
                      ChromePaint::color(Theme::now(), this));
}

} // namespace tessel::calendar
