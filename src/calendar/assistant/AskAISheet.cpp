/*
 * Builds the assistant's sheet and runs its question cycle. Typed words and starter cards both end
 * in submit, which hands them to AskClient and shows the dots; the reply comes back to answered,
 * which adds a turn view above the dots, and a press on that view goes through act to the
 * presenter's callbacks. m_asking lets one question run at a time, and refresh derives the button,
 * border, intro and dots from the turns, m_asking, the text and the focus, so it has to run after
 * a change to them. Scrolling follows a target widget, not a fixed position.
 */
#include "calendar/assistant/AskAISheet.h"

#include "calendar/assistant/AskClient.h"
#include "calendar/assistant/AskRoundButton.h"
#include "calendar/assistant/AskSurface.h"
#include "calendar/assistant/AskTurnView.h"
#include "calendar/assistant/StarterCard.h"
#include "calendar/assistant/TiverisLabel.h"
#include "calendar/assistant/TiverisMark.h"
#include "calendar/assistant/TypingDots.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "kits/diagnostics/Usage.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tessel::calendar {

namespace {
constexpr int askColumnMin = 230;
constexpr int askGridGap = 10;
constexpr int askSidePad = 22;

// The size is set in whole pixels, so 11.5 becomes 12.
QFont askFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = Theme::font(Theme::TextStyle::body, weight);
    font.setPixelSize(qRound(points));
    return font;
}

// The sparkles symbol before the field.
class AskSparkles : public QWidget
{
public:
    explicit AskSparkles(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The accent is resolved at each paint, so a changed palette shows at the next repaint.
        SymbolImage::draw(painter, QStringLiteral("sparkles"), QRectF(rect()), 13,
                          Theme::accent().resolve(palette()));
    }
};
} // namespace

// The list is built once, and its order is the order of the cards. The q text is both the card's
// title and the question sent, so rewording one changes what is asked.
const QList<AskAISheet::Starter> &AskAISheet::starters()
{
    static const QList<Starter> list{
        {QStringLiteral("What's next?"), QStringLiteral("clock"),
         QStringLiteral("Your next event and how long until it starts")},
        {QStringLiteral("How busy is next week?"), QStringLiteral("chart.bar"),
         QStringLiteral("Meetings, hours booked and your free stretches")},
        {QStringLiteral("Am I free Friday at 2?"), QStringLiteral("checkmark.circle"),
         QStringLiteral("Checks every calendar you show")},
        {QStringLiteral("Show me the month"), QStringLiteral("calendar"),
         QStringLiteral("Opens the month at a glance")},
    };
    return list;
}

AskAISheet::AskAISheet(std::function<void(const QString &)> onCreate,
                       std::function<void(const QString &)> onNav, QWidget *parent)
    : QWidget(parent), m_onCreate(std::move(onCreate)), m_onNav(std::move(onNav))
{
    setObjectName(QStringLiteral("AskAISheet"));
    setWindowTitle(QStringLiteral("Ask AI"));
    // 580 by 640 where there is room; a smaller window gets a shorter sheet whose conversation
    // scrolls above an input bar that stays in view.
    setMaximumSize(sheetWidth, sheetHeight);
    resize(sheetWidth, sheetHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    auto *rule = new AskSurface(Theme::line(), 0, this);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("AskConversation"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long text wraps; with the horizontal bar off
    // there would be no other way to reach it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(askSidePad, 16, askSidePad, 16);
    m_column->setSpacing(14);
    m_intro = makeIntro();
    m_column->addWidget(m_intro);
    m_dots = new TypingDots(content);
    m_dots->hide();
    // The order in this column matters: intro, dots, then the stretch. Turn views are inserted
    // just before the dots, so they stay in the order of asking, and the stretch holds a short
    // conversation at the top.
    m_column->addWidget(m_dots);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    // This is the one row with a stretch factor, so spare height goes to the conversation and not
    // to the header or the input bar.
    column->addWidget(m_scroll, 1);

    auto *barRule = new AskSurface(Theme::line(), 0, this);
    barRule->setFixedHeight(1);
    column->addWidget(barRule);
    column->addWidget(makeInputBar());

    m_scrollMotion = new QVariantAnimation(this);
    m_scrollMotion->setDuration(450);
    m_scrollMotion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        // Blends from the starting position to the goal as it is now. From 100 to 300, halfway
        // gives 200; if the goal has grown to 400 by then, the same frame gives 250.
        m_scroll->verticalScrollBar()->setValue(qRound(m_scrollFrom + (scrollWanted() - m_scrollFrom) * t));
    });
    // The goal is read once more at the end, for growth since the last frame.
    connect(m_scrollMotion, &QVariantAnimation::finished, this,
            [this] { m_scroll->verticalScrollBar()->setValue(scrollWanted()); });

    // m_dismiss is looked up when the key is pressed, because setDismiss can only be called after
    // this constructor. Until then closing does nothing.
    const auto close = [this] {
        if (m_dismiss) m_dismiss();
    };
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, close);
    // The shortcut has to work while a child such as the text field holds the focus, but not from
    // elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    auto *closeWindow = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), this, close);
    closeWindow->setContext(Qt::WidgetWithChildrenShortcut);
    // Runs last, since it touches the send button, the field's frame, the intro and the dots,
    // which must all exist by now.
    refresh();
}

QWidget *AskAISheet::makeHeader()
{
    auto *header = new AskSurface(Theme::raised(), 0, this);
    header->setObjectName(QStringLiteral("AskHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(12);
    row->addWidget(new TiverisMark(34, header), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(
        new TiverisLabel(QStringLiteral("Ask AI"), askFont(15, QFont::Bold), Theme::ink(), header));
    titles->addWidget(new TiverisLabel(QStringLiteral("Ask about your day, or describe an event to add."),
                                       askFont(11.5), Theme::muted(), header));
    row->addLayout(titles);
    row->addStretch(1);
    m_close = new AskRoundButton(QStringLiteral("xmark"), 28, 11, header);
    m_close->setObjectName(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setFace({Theme::card(), Theme::line(), Theme::ink2()});
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_dismiss) m_dismiss();
    });
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

QWidget *AskAISheet::makeIntro()
{
    // Made without a parent; the conversation's layout takes it over when it is added there.
    auto *intro = new QWidget;
    intro->setObjectName(QStringLiteral("AskIntro"));
    auto *column = new QVBoxLayout(intro);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *hello =
        new TiverisLabel(QString::fromLatin1(greeting), askFont(20, QFont::DemiBold), Theme::ink(), intro);
    hello->setObjectName(QStringLiteral("AskGreeting"));
    hello->setWordWrap(true);
    column->addWidget(hello);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(askGridGap);
    grid->setVerticalSpacing(askGridGap);
    // Adaptive columns at least 230 wide across the conversation's width.
    const int width = sheetWidth - 2 * askSidePad;
    // n columns need n * 230 + (n - 1) * 10, hence the gap added on both sides of the division.
    // Here 580 - 44 = 536, and 546 / 240 gives 2 columns. The full sheet width is used, so a
    // narrower sheet keeps the same count.
    const int columns = std::max(1, (width + askGridGap) / (askColumnMin + askGridGap));
    int index = 0;
    for (const Starter &starter : starters()) {
        auto *card = new StarterCard(starter.q, starter.symbol, starter.detail, intro);
        connect(card, &QAbstractButton::clicked, this, [this, q = starter.q] { submit(q); });
        m_starters.append(card);
        // With 2 columns the third card, index 2, lands in row 1, column 0.
        grid->addWidget(card, index / columns, index % columns);
        ++index;
    }
    column->addLayout(grid);
    return intro;
}

QWidget *AskAISheet::makeInputBar()
{
    auto *bar = new AskSurface(Theme::ground(), 0, this);
    bar->setObjectName(QStringLiteral("AskInputBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    m_fieldFrame = new AskSurface(Theme::card(), 16, bar);
    m_fieldFrame->setObjectName(QStringLiteral("AskField"));
    auto *inside = new QHBoxLayout(m_fieldFrame);
    inside->setContentsMargins(14, 11, 14, 11);
    inside->setSpacing(8);
    inside->addWidget(new AskSparkles(m_fieldFrame), 0, Qt::AlignTop);
    m_field = new QPlainTextEdit(m_fieldFrame);
    m_field->setObjectName(QStringLiteral("AskText"));
    m_field->setAccessibleName(QStringLiteral("Ask AI"));
    m_field->setAccessibleDescription(
        QStringLiteral("Ask what is on a day, whether you are free, or describe an event to add"));
    m_field->setPlaceholderText(QStringLiteral("Ask about your calendar, or describe an event"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFont(askFont(14));
    // Tab moves on to the next control instead of typing a tab character into the question.
    m_field->setTabChangesFocus(true);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no margin in the document, fieldHeight has only the lines and the frame to add up.
    m_field->document()->setDocumentMargin(0);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::Text, Theme::ink().resolve(colours));
    colours.setColor(QPalette::PlaceholderText, Theme::muted().resolve(colours));
    m_field->setPalette(colours);
    // The filter catches Return before the field turns it into a line break, and hears of focus
    // changes for the border.
    m_field->installEventFilter(this);
    inside->addWidget(m_field, 1);
    // A change of text can alter both the number of lines and whether there is anything to send.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitField();
        refresh();
    });
    row->addWidget(m_fieldFrame, 1, Qt::AlignBottom);
    m_send = new AskRoundButton(QStringLiteral("arrow.up"), 42, 16, bar);
    m_send->setObjectName(QStringLiteral("Send"));
    m_send->setAccessibleName(QStringLiteral("Send"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { submit(m_field->toPlainText()); });
    // Aligned to the bottom like the field, so the button stays level with the last line as the
    // field grows.
    row->addWidget(m_send, 0, Qt::AlignBottom);
    // Gives the empty field its height of one line before anything is typed.
    fitField();
    return bar;
}

// Two spare pixels are added to the lines and the frame. With a line spacing of 17 and no frame,
// four lines give 4 * 17 + 2 = 70.
int AskAISheet::fieldHeight(int lines) const
{
    const QFontMetrics metrics(m_field->font());
    return lines * metrics.lineSpacing() + 2 * m_field->frameWidth() + 2;
}

void AskAISheet::fitField()
{
    // The laid-out lines of the text, wrapped ones included.
    int lines = 0;
    // A field that has not been laid out may have no width, and the division below needs at least
    // 1.
    const int width = std::max(1, m_field->viewport()->width());
    const QFontMetrics metrics(m_field->font());
    for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next()) {
        // Shift+Return breaks a line inside its paragraph.
        for (const QString &line : block.text().split(QChar::LineSeparator)) {
            const int advance = metrics.horizontalAdvance(line);
            // Rounds up: 250 pixels of text in a width of 100 give (250 + 99) / 100 = 3 lines. An
            // empty line gives 0 and is raised to 1, since it still takes up a row.
            lines += std::max(1, (advance + width - 1) / width);
        }
    }
    // Beyond maxFieldLines the height stays put and the text scrolls inside the field.
    m_field->setFixedHeight(fieldHeight(std::clamp(lines, 1, maxFieldLines)));
}

// Uses the same two tests as submit, so the button is enabled exactly when a press would send
// something.
bool AskAISheet::canSend() const
{
    return !m_asking && !m_field->toPlainText().trimmed().isEmpty();
}

void AskAISheet::refresh()
{
    const bool can = canSend();
    m_send->setEnabled(can);
    m_send->setFace(can ? AskRoundButton::Face{Theme::accent(), std::nullopt, Theme::onAccent()}
                        : AskRoundButton::Face{Theme::raised(), Theme::line(), Theme::muted()});
    const bool focused = m_field->hasFocus();
    m_fieldFrame->setBorder(focused ? Theme::accent() : Theme::line(), focused ? 1.5 : 1);
    // The intro goes with the first finished turn, not with the first question, so while that
    // question runs the dots appear below it.
    m_intro->setVisible(m_turns.isEmpty());
    m_dots->setVisible(m_asking);
}

bool AskAISheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) refresh();
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Shift+Return passes on to the field and breaks the line. Plain Return is consumed
            // even when submit refuses it, so it never adds an empty line.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                submit(m_field->toPlainText());
                return true;
            }
        }
        if (event->type() == QEvent::Resize) fitField();
    }
    return QWidget::eventFilter(watched, event);
}

// The send button, Return and the starter cards all come through here.
void AskAISheet::submit(const QString &text)
{
    const QString words = text.trimmed();
    // A disabled button is not enough of a guard, because Return and the cards reach this method
    // without it.
    if (words.isEmpty() || m_asking) return;
    Usage::record(Usage::Feature::ask);
    m_field->clear();
    // Set before refresh, which shows the dots from it; the scroll comes after that, because
    // scrollWanted does not move towards a hidden target.
    m_asking = true;
    refresh();
    scrollToBottomOf(m_dots);
    QPointer<AskAISheet> self(this);
    AskClient::ask(words, [self](AskTurn turn) {
        // A sheet closed meanwhile shows the answer nowhere.
        if (self) self->answered(turn);
    });
}

void AskAISheet::answered(const AskTurn &turn)
{
    m_turns.append(turn);
    // The callback may hold a plain this, since the view is a child inside the sheet and goes with
    // it.
    auto *view = new AskTurnView(
        turn, [this](const AskTurn &t) { act(t); }, m_column->parentWidget());
    m_turnViews.append(view);
    m_column->insertWidget(m_column->indexOf(m_dots), view);
    // Cleared before refresh, so that the dots hide and sending is possible again. The scroll then
    // moves its target from the hidden dots to the new view.
    m_asking = false;
    refresh();
    scrollToBottomOf(view);
}

// A create turn hands over its createText; every other kind hands over its view. Either callback
// may be empty, and the press then does nothing more than get recorded.
void AskAISheet::act(const AskTurn &turn)
{
    Usage::record(Usage::Feature::askAction);
    if (turn.kind == AskTurn::Kind::create) {
        if (m_onCreate) m_onCreate(turn.createText);
    } else if (m_onNav) {
        m_onNav(turn.view);
    }
}

void AskAISheet::scrollToBottomOf(QWidget *target)
{
    // The target's bottom is read again on every frame: the column grows a moment after a turn is added.
    m_scrollTarget = target;
    // Starts from where the bar is now, so a scroll that replaces a running one carries on without
    // a jump.
    m_scrollFrom = m_scroll->verticalScrollBar()->value();
    // start() does nothing on a running animation, so it is stopped first. Stopping midway does
    // not emit finished, so the bar is not thrown to the end.
    m_scrollMotion->stop();
    // Real numbers are needed here: integer ends would be interpolated as integers and lose the
    // fractions.
    m_scrollMotion->setStartValue(0.0);
    m_scrollMotion->setEndValue(1.0);
    m_scrollMotion->start();
}

int AskAISheet::scrollWanted() const
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // A deleted target reads as null through the QPointer. It and a hidden one give the bar's
    // present value as the goal.
    if (!m_scrollTarget || !m_scrollTarget->isVisible()) return bar->value();
    const int bottom =
        m_scrollTarget->mapTo(m_column->parentWidget(), QPoint(0, m_scrollTarget->height())).y();
    // The 16 matches the column's bottom margin. A bottom at 900 in a viewport of 500 gives 416; a
    // bottom at 300 gives -184, which is raised to the bar's minimum.
    return std::clamp(bottom + 16 - m_scroll->viewport()->height(), bar->minimum(), bar->maximum());
}

void AskAISheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::ground().resolve(palette()));
}

void AskAISheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<QPlainTextEdit> field(m_field);
    // The focus is set on the next turn of the event loop, after the show event has been dealt
    // with. The field is guarded, as it may be gone by then.
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace tessel::calendar
