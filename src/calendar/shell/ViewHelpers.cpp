/*
 * Sets up widgets that the views hand in and returns them, so calls can be nested; the cover is a
 * new dialog, returned without being shown.
 */
#include "calendar/shell/ViewHelpers.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFrame>
#include <QListView>
#include <QVBoxLayout>

namespace tessel::calendar {

QWidget *tesselNavBar(QWidget *widget)
{
    return widget;
}

QWidget *tesselNoAutocaps(QWidget *widget)
{
    return widget;
}

QAbstractItemView *tesselGroupedList(QAbstractItemView *view)
{
    if (!view) return view;
    view->setFrameShape(QFrame::NoFrame);
    view->setContentsMargins(16, 8, 16, 8);
    if (auto *list = qobject_cast<QListView *>(view)) list->setSpacing(2);
    // Set before the style sheet, whose first rule matches on this property. The sheet replaces
    // one the view had before.
    view->setProperty("tesselGroupedList", true);
    view->setStyleSheet(
        QStringLiteral("QAbstractItemView[tesselGroupedList=\"true\"] { background: transparent; }"
                       "QAbstractItemView::item { border-radius: 10px; padding: 8px 12px; }"));
    return view;
}

QDialog *tesselCover(QWidget *parent, QWidget *content)
{
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumSize(tesselCoverMinWidth, tesselCoverMinHeight);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the dialog the parent of `content`, which is therefore deleted with it.
    if (content) layout->addWidget(content);
    if (parent) {
        // A hint of 400 by 700 grows to 520 by 700; around a centre at (500, 400) the sheet's top
        // left is (240, 50).
        const QSize size = dialog->sizeHint().expandedTo(dialog->minimumSize());
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        dialog->setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
    }
    return dialog;
}

} // namespace tessel::calendar
