/*
 * Builds the message box that reports a diagnostics send and, in `alert()`, runs it modally and
 * deletes it. A missing code selects the failure box; a present one gives the grouped code, the
 * hints and a copy button whose handler lives as long as the box.
 */
#include "kits/diagnostics/DiagPresent.h"

#include "kits/diagnostics/DiagBundle.h"
#include "kits/diagnostics/DiagCenter.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tessel::DiagPresent {

QMessageBox *build(const std::optional<QString> &code)
{
    auto *box = new QMessageBox;
    box->setTextFormat(Qt::PlainText);
    if (!code) {
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Send failed"));
        box->setInformativeText(QString::fromUtf8(DiagText::sendFailed));
        box->addButton(QMessageBox::Ok);
        return box;
    }
    box->setIcon(QMessageBox::Information);
    box->setText(QStringLiteral("Support code: ") + DiagCenter::grouped(*code));
    box->setInformativeText(QString::fromUtf8(DiagText::supportCodeHint) + QStringLiteral("\n\n") +
                            QString::fromUtf8(DiagText::includes) + QStringLiteral("\n\n") +
                            DiagBundle::appVersionLabel());
    QPushButton *copy = box->addButton(QStringLiteral("Copy Code"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Ok);
    box->setDefaultButton(copy);
    // The handler keeps its own copy, since `code` is a reference that may be gone by the click;
    // it holds the ungrouped text, not the grouped one shown.
    const QString raw = *code;
    QObject::connect(copy, &QAbstractButton::clicked, box, [raw] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(raw);
    });
    return box;
}

void alert(const std::optional<QString> &code)
{
    QMessageBox *box = build(code);
    box->exec();
    delete box;
}

} // namespace tessel::DiagPresent
