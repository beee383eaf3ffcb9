/*
 * Builds a column of sign-in rows, orders them by the method used last, and runs the sign-in a
 * click asks for. A click goes to the host's own handler first; if that declines, the rows are
 * turned off and the account kit signs in, and its answer turns them back on, records the method
 * or shows the failure, and then reaches the host. The rows are made once and live as long as the
 * view; reordering only moves them within the inner layout, which is itself the record of the
 * order shown. Changes of the stored last method or of the appearance refresh the view while it is
 * open.
 */
#include "kits/account/KestranoSignInChooser.h"

#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoSignInRow.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tessel {

namespace {
// Plain text keeps a failure sentence from being read as rich text, so any markup in it shows
// literally.
QLabel *chooserLine(QWidget *parent, int topGap)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(KestranoSignInRow::font(KestranoSignInRow::footnoteSize));
    label->setContentsMargins(0, topGap, 0, 0);
    return label;
}
} // namespace

KestranoSignInChooser::KestranoSignInChooser(const QList<KestranoSignInMethod> &available,
                                             const QColor &accent, Perform perform, OnResult onResult,
                                             QWidget *parent)
    : QWidget(parent), m_available(available), m_accent(accent), m_perform(std::move(perform)),
      m_onResult(std::move(onResult))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);
    m_rowBox = new QVBoxLayout;
    m_rowBox->setContentsMargins(0, 0, 0, 0);
    m_rowBox->setSpacing(rowSpacing);
    column->addLayout(m_rowBox);
    // The rows are only created here; refreshRows() below puts them into the layout, which is
    // still empty and so differs from any non-empty order.
    for (KestranoSignInMethod method : KestranoSignInMethods::ordered(std::nullopt, m_available)) {
        auto *row = new KestranoSignInRow(method, this);
        row->setAccent(m_accent);
        connect(row, &QAbstractButton::clicked, this, [this, method] { start(method); });
        m_rows << row;
    }
    m_failureLabel = chooserLine(this, 4);
    m_failureLabel->hide();
    column->addWidget(m_failureLabel);
    m_newHereLabel = chooserLine(this, 6);
    m_newHereLabel->setText(newHereLine);
    column->addWidget(m_newHereLabel);
    column->addStretch(1);
    refreshRows();
    refreshColours();
    // The stored method can also change from outside this view, so the order follows the setting
    // and not just this view's own sign-ins.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == QLatin1String(KestranoPro::lastSignInMethodKey)) refreshRows();
    });
    connect(&Appearance::shared(), &Appearance::changed, this, &KestranoSignInChooser::refreshColours);
}

KestranoSignInChooser::KestranoSignInChooser(const QColor &accent, Perform perform, OnResult onResult,
                                             QWidget *parent)
    : KestranoSignInChooser(KestranoSignInMethods::allCases(), accent, std::move(perform),
                            std::move(onResult), parent)
{
}

// Reads the layout and not `m_rows`, whose order stays that of creation.
QList<KestranoSignInMethod> KestranoSignInChooser::shownMethods() const
{
    QList<KestranoSignInMethod> methods;
    for (int i = 0; i < m_rowBox->count(); ++i)
        if (auto *row = qobject_cast<KestranoSignInRow *>(m_rowBox->itemAt(i)->widget()))
            methods << row->method();
    return methods;
}

// Null for a method that was not offered.
KestranoSignInRow *KestranoSignInChooser::row(KestranoSignInMethod method) const
{
    for (KestranoSignInRow *row : m_rows)
        if (row->method() == method) return row;
    return nullptr;
}

void KestranoSignInChooser::refreshRows()
{
    const auto last = KestranoPro::lastSignInMethod();
    const QList<KestranoSignInMethod> order = KestranoSignInMethods::ordered(last, m_available);
    if (order != shownMethods()) {
        // Deleting a layout item leaves its widget alive, so the rows keep their state and
        // connections and are added again below.
        while (m_rowBox->count() > 0)
            delete m_rowBox->takeAt(0);
        QWidget *previous = nullptr;
        for (KestranoSignInMethod method : order) {
            KestranoSignInRow *next = row(method);
            m_rowBox->addWidget(next);
            // Tab and the arrows walk the rows in the order shown.
            if (previous) setTabOrder(previous, next);
            previous = next;
        }
    }
    // Runs even when the order stands: going from no last method to the link leaves the link
    // first, yet its badge must appear.
    for (KestranoSignInRow *each : m_rows)
        each->setLast(last && each->method() == *last);
}

// The old failure is cleared before the host is asked, so it is gone even when the host takes the
// method over.
void KestranoSignInChooser::start(KestranoSignInMethod method)
{
    setFailure(std::nullopt);
    if (m_perform && m_perform(method)) return;
    setBusy(method);
    QPointer<KestranoSignInChooser> self(this);
    // The answer may outlive this view, so it holds a guarded pointer to it and its own copy of
    // the host's callback. Without a view, the busy state, the failure line and the announcement
    // are skipped, while the method and the callback are still served.
    auto answer = [self, method, onResult = m_onResult](std::optional<QString> token,
                                                        std::optional<QString> sentence) {
        // The rows come back before the host is called, so a host that reads busy() in its
        // callback sees no sign-in running.
        if (self) self->setBusy(std::nullopt);
        if (token) KestranoPro::setLastSignInMethod(method);
        if (sentence && self) {
            self->setFailure(sentence);
            Platform::announce(*sentence);
        }
        if (onResult) onResult(token, sentence);
    };
    // Neither sign-in is given a window: a sheet, when one is used, anchors itself to the active one.
    if (method == KestranoSignInMethod::passkey)
        KestranoPro::signInPreferringPasskey(nullptr, answer);
    else
        KestranoPro::signIn(nullptr, method, answer);
}

void KestranoSignInChooser::setBusy(std::optional<KestranoSignInMethod> method)
{
    // Kept before `m_busy` is overwritten, since the focus goes back to the row that has just
    // ended.
    const auto finished = m_busy;
    // Turning the rows off drops the keyboard focus; the row that ran takes it back when it ends.
    if (method) m_refocus = row(*method)->hasFocus();
    m_busy = method;
    for (KestranoSignInRow *each : m_rows) {
        each->setBusy(method && each->method() == *method);
        each->setEnabled(!method);
    }
    // Comes after the rows are enabled again, because a disabled widget cannot take the focus.
    if (!method && finished && m_refocus) {
        m_refocus = false;
        row(*finished)->setFocus(Qt::OtherFocusReason);
    }
}

void KestranoSignInChooser::setFailure(std::optional<QString> sentence)
{
    m_failure = sentence;
    m_failureLabel->setText(sentence.value_or(QString()));
    m_failureLabel->setAccessibleName(sentence.value_or(QString()));
    m_failureLabel->setVisible(sentence.has_value());
}

// Palettes hold resolved colours, so both labels need new ones whenever the appearance switches
// between light and dark.
void KestranoSignInChooser::refreshColours()
{
    const bool dark = Appearance::shared().isDark();
    QPalette failurePalette = m_failureLabel->palette();
    failurePalette.setColor(QPalette::WindowText, KestranoSignInRow::failureRed().resolve(dark));
    m_failureLabel->setPalette(failurePalette);
    QPalette linePalette = m_newHereLabel->palette();
    linePalette.setColor(QPalette::WindowText, KestranoSignInRow::secondary().resolve(dark));
    m_newHereLabel->setPalette(linePalette);
    update();
}

// Reads the last method and the appearance again, so a view that is shown anew starts from the
// current values.
void KestranoSignInChooser::showEvent(QShowEvent *event)
{
    refreshRows();
    refreshColours();
    QWidget::showEvent(event);
}

void KestranoSignInChooser::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), KestranoSignInRow::ground().resolve(Appearance::shared().isDark()));
}

} // namespace tessel
