#include "kits/update/RKUpdateCardPanel.h"

#include "kits/update/RKUpdateCardView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QShortcut>
#include <QVBoxLayout>

namespace tessel {

RKUpdateCardPanel::RKUpdateCardPanel(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The title bar carries the application's name only.
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Close works although the card shows no close button.
    auto *close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &RKUpdateCardPanel::reject);
}

void RKUpdateCardPanel::setView(RKUpdateCardView *view)
{
    m_view = view;
    view->setParent(this);
    layout()->addWidget(view);
}

bool RKUpdateCardPanel::takeDismiss()
{
    if (!onDismiss) return false;
    const std::function<void()> dismiss = std::move(onDismiss);
    onDismiss = nullptr;
    dismiss();
    return true;
}

void RKUpdateCardPanel::reject()
{
    if (!takeDismiss()) QDialog::reject();
}

void RKUpdateCardPanel::closeEvent(QCloseEvent *event)
{
    if (takeDismiss()) {
        // The dismiss closes the card itself (or already did).
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace tessel
