/*
 * Explains the weather feature and takes the person's yes or no. The constructor builds a
 * scrolling column from `points()` and `note()`, with a fixed bar of two buttons beneath it.
 * Either button records the choice in the shared store and then emits `dismissRequested()`; the
 * view does not close itself, so its host must act on that signal.
 */
#include "calendar/weather/WeatherPrimer.h"

#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherButton.h"
#include "calendar/weather/WeatherColumn.h"
#include "calendar/weather/WeatherGlyph.h"
#include "calendar/weather/WeatherLabel.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
// Both texts take the device word from here, so they name the device alike.
const QString primerDevice = QString::fromLatin1(Platform::deviceWord);

// The note's ground: the theme's raised colour in a rounded rectangle.
class PrimerNoteGround : public QWidget
{
public:
    explicit PrimerNoteGround(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved at each paint, so the ground follows the palette without being told of a
        // change.
        painter.setBrush(Theme::raised().resolve(palette()));
        painter.drawRoundedRect(rect(), 12, 12);
    }
};
} // namespace

// The order matters: the constructor pairs these sentences by index with its list of symbols. A
// fourth sentence needs a fourth symbol there, or the lookup runs past the end of the list.
QStringList WeatherPrimer::points()
{
    return {QStringLiteral("Each day in your agenda shows its high and low."),
            QStringLiteral(
                "Tap a day for the next hours, rain on the way, sunrise and sunset, and ten days ahead."),
            QStringLiteral("It uses this ") + primerDevice +
                QStringLiteral("'s location while Tessel Calendar is open, to know which forecast to show.")};
}

// The provider's name is read when the view is built, so the sentence on screen does not follow a
// later change.
QString WeatherPrimer::note()
{
    return QStringLiteral("The forecast comes from ") + WeatherStore::shared().providerName() +
           QStringLiteral(" and is kept on this ") + primerDevice +
           QStringLiteral(". Your location is used for the forecast and nothing else.");
}

WeatherPrimer::WeatherPrimer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WeatherPrimer"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = WeatherColumn::scroller(this);
    QWidget *column = WeatherColumn::fill(m_scroll, maxColumnWidth, 24);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    // The alignment keeps the glyph at its own size at the left; without it the layout would give
    // it the column's full width.
    stack->addWidget(
        new WeatherGlyph(QStringLiteral("cloud.sun.fill"), 44, WeatherGlyph::Mode::colour, column), 0,
        Qt::AlignLeft);
    // The body style is just a starting value: `setFont()` below replaces it with the 30-pixel
    // display font. The colour role given here stays in force.
    auto *heading = new WeatherLabel(QString::fromLatin1(title), WeatherLabel::Style::body, QFont::Bold,
                                     Theme::ink(), column);
    heading->setFont(Theme::display(30, Theme::TextStyle::title));
    heading->setWordWrap(true);
    stack->addWidget(heading);
    auto *pointStack = new QVBoxLayout;
    pointStack->setSpacing(12);
    const QStringList sentences = points();
    const QStringList symbols{QStringLiteral("thermometer.medium"), QStringLiteral("cloud.rain"),
                              QStringLiteral("location")};
    for (int i = 0; i < sentences.size(); ++i)
        pointStack->addWidget(point(symbols[i], sentences[i], column));
    stack->addLayout(pointStack);
    auto *noteGround = new PrimerNoteGround(column);
    auto *noteLayout = new QVBoxLayout(noteGround);
    noteLayout->setContentsMargins(12, 12, 12, 12);
    auto *noteText =
        new WeatherLabel(note(), WeatherLabel::Style::footnote, QFont::Normal, Theme::muted(), noteGround);
    noteText->setWordWrap(true);
    noteLayout->addWidget(noteText);
    stack->addWidget(noteGround);
    // When the column is taller than its content, the stretch takes the rest, so the texts stay
    // together at the top instead of spreading out.
    stack->addStretch(1);
    outer->addWidget(m_scroll, 1);

    // The buttons stay in view while the text scrolls.
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    WeatherButton::Look plain;
    plain.style = WeatherLabel::Style::body;
    plain.ink = Theme::ink2();
    plain.minHeight = 52;
    m_notNow = new WeatherButton(QString::fromLatin1(notNowTitle), plain, bar);
    // Copied from `plain`, so both buttons share the text style and the minimum height of 52, and
    // a change to either above reaches both. Just the ink and the capsule differ.
    WeatherButton::Look filled = plain;
    filled.ink = Theme::onAccent();
    filled.capsule = Theme::accent();
    m_show = new WeatherButton(QString::fromLatin1(showTitle), filled, bar);
    for (WeatherButton *button : {m_notNow, m_show}) {
        // With equal stretch the two share the row evenly as long as their titles fit: a bar 400
        // pixels wide leaves 400 - 40 - 12 = 348, so 174 for each.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    outer->addWidget(bar);

    connect(m_notNow, &QAbstractButton::clicked, this, [this] {
        // Recorded before the signal, so a host that reacts at once already finds the refusal in
        // the store. `WeatherOffer::due()` reads the same flag, which keeps the agenda's card from
        // offering weather again.
        WeatherStore::shared().setDeclined(true);
        emit dismissRequested();
    });
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        // The same order as above: the store is told first, and the host hears of it afterwards.
        WeatherStore::shared().turnOn();
        emit dismissRequested();
    });
}

// Makes one row with a glyph beside a wrapping sentence. The row is owned by `parent`, but the
// caller still has to add it to a layout.
QWidget *WeatherPrimer::point(const QString &symbol, const QString &sentence, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *glyph = new WeatherGlyph(symbol, 18, Theme::accentInk(), row);
    // The box is wider than the 18-pixel glyph, so the sentences start at the same place, 24 + 12
    // = 36 pixels in, whatever the symbol's shape. Its height is one line of body text, which
    // keeps the glyph beside the first line when the sentence wraps.
    glyph->setBox({24, QFontMetrics(WeatherLabel::styleFont(WeatherLabel::Style::body)).height()});
    layout->addWidget(glyph, 0, Qt::AlignTop);
    auto *text = new WeatherLabel(sentence, WeatherLabel::Style::body, QFont::Normal, Theme::ink(), row);
    text->setWordWrap(true);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

void WeatherPrimer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted before the children, so the ground shows wherever they leave the view uncovered.
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
}

} // namespace tessel::calendar
