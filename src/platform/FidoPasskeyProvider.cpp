/*
 * Runs a security-key ceremony across two threads: the main thread shows a dialog and owns the
 * ceremony, while a detached thread blocks on the key and queues its outcome back. The dialog, the
 * outcome and a cancel may each end the ceremony; the first sets `finished`, and the others then
 * do nothing. Only `m_live` holds the ceremony for long, so dropping it silences whatever arrives
 * later.
 */
#include "platform/FidoPasskeyProvider.h"

#include "platform/FidoDevice.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

namespace tessel {

namespace {
// A JSON string literal for `text`, quotes included.
QByteArray fidoJsonString(const QString &text)
{
    // The text is wrapped in an array to be escaped, then the brackets are cut off: `["ab"]` is 6
    // bytes, and the 4 from index 1 are `"ab"`.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QDialog *fidoTouchDialog(QWidget *window)
{
    auto *dialog = new QDialog(window);
    dialog->setWindowTitle(QStringLiteral("Passkey"));
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The dialog deletes itself once closed, so the ceremony holds it through a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *line = new QLabel(FidoPasskeyProvider::touchLine, dialog);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    layout->addWidget(line);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(FidoPasskeyProvider::cancelTitle, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}
} // namespace

// One ceremony: its device (shared with the worker that waits on it), its dialog and its caller.
// `finished` is set once, on the main thread, by whichever ending comes first.
struct FidoPasskeyProvider::Ceremony
{
    // The worker's own share keeps the device alive until its wait returns, even after the
    // ceremony is gone.
    std::shared_ptr<FidoDevice> device;
    QPointer<QDialog> dialog;
    PasskeyProvider::Done done;
    bool finished = false;

    // Closes the dialog without counting it as the person's dismissal.
    void closeDialog()
    {
        if (!dialog) return;
        // Closing a visible dialog emits `rejected`, so the connections must go first.
        QObject::disconnect(dialog, nullptr, nullptr, nullptr);
        dialog->close();
        dialog = nullptr;
    }
};

FidoPasskeyProvider::FidoPasskeyProvider(DeviceFactory devices) : m_devices(std::move(devices)) {}

// The worker may outlive the provider: it captures no `this`, and its outcome finds no ceremony.
FidoPasskeyProvider::~FidoPasskeyProvider()
{
    cancel();
}

// Joined by hand because QJsonObject would sort the keys. The challenge bytes 0xfb 0xff become
// "-_8", without padding.
QByteArray FidoPasskeyProvider::clientData(const QString &rpId, const QByteArray &challenge)
{
    const QString encoded = QString::fromLatin1(
        challenge.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    return "{\"type\":\"webauthn.get\",\"challenge\":" + fidoJsonString(encoded) +
           ",\"origin\":" + fidoJsonString(QStringLiteral("https://") + rpId) + "}";
}

QDialog *FidoPasskeyProvider::dialog() const
{
    // A finished ceremony stays in `m_live` until the next `cancel`, so `finished` is checked too.
    return m_live && !m_live->finished ? m_live->dialog.data() : nullptr;
}

void FidoPasskeyProvider::getAssertion(const QString &rpId, const QByteArray &challenge, QWidget *window,
                                       Done done)
{
    cancel();
    std::shared_ptr<FidoDevice> device = m_devices ? m_devices() : nullptr;
    const std::optional<QString> path = device ? device->firstDevice() : std::nullopt;
    if (!path) {
        // Queued, so `done` never runs inside the caller's own call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done)] {
                done({std::nullopt, false, noKeyLine});
            },
            Qt::QueuedConnection);
        return;
    }
    auto ceremony = std::make_shared<Ceremony>();
    ceremony->device = device;
    ceremony->done = std::move(done);
    ceremony->dialog = fidoTouchDialog(window);
    m_live = ceremony;
    std::weak_ptr<Ceremony> weak = ceremony;
    // The person's Cancel, Escape or the window's close button: a dismissal.
    QObject::connect(ceremony->dialog, &QDialog::rejected, ceremony->dialog, [weak] {
        // This strong reference keeps the ceremony alive while `done` runs, as `done` may start
        // another one and replace `m_live`. Setting `finished` beforehand makes such a nested
        // `cancel` harmless.
        const auto live = weak.lock();
        if (!live || live->finished) return;
        live->finished = true;
        live->dialog = nullptr;
        // Wakes the worker, whose outcome then finds `finished` set and is dropped.
        live->device->cancel();
        live->done({std::nullopt, true, {}});
    });
    ceremony->dialog->show();

    // The key signs this hash while the caller receives the JSON, so both must come from identical
    // bytes.
    const QByteArray hash = QCryptographicHash::hash(clientData(rpId, challenge), QCryptographicHash::Sha256);
    const QByteArray clientJson = clientData(rpId, challenge);
    std::thread([device, path = *path, rpId, hash, clientJson, weak] {
        FidoDevice::Outcome outcome = device->getAssertion(path, rpId, hash);
        if (outcome.assertion) outcome.assertion->clientDataJSON = clientJson;
        // Brings the outcome to the application's thread, the only one that touches the ceremony's
        // state or dialog.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [outcome, weak] {
                const auto live = weak.lock();
                if (!live || live->finished) return;
                live->finished = true;
                live->closeDialog();
                if (outcome.assertion)
                    live->done({outcome.assertion, false, {}});
                else if (outcome.cancelled)
                    live->done({std::nullopt, true, {}});
                else
                    live->done({std::nullopt, false, outcome.error});
            },
            Qt::QueuedConnection);
    }).detach();
}

void FidoPasskeyProvider::cancel()
{
    // Taken out of `m_live` first, so `dialog` already reports none while the closing runs. `done`
    // is not called.
    const auto live = std::move(m_live);
    m_live.reset();
    if (!live || live->finished) return;
    live->finished = true;
    live->closeDialog();
    // Works even if the worker has not begun its wait, since the device remembers the cancel.
    live->device->cancel();
}

} // namespace tessel
