/*
 * Grabs a window as JPEG bytes and delivers the result through a callback on a later turn.
 * captureSnapshot() asks the configured provider first and uses captureWindowSnapshot() when there
 * is no provider or it answers with nothing.
 */
#include "kits/feedback/FeedbackSnapshot.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackWire.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

namespace tessel::FeedbackSnapshot {

std::optional<QByteArray> captureWindowSnapshot(QWidget *window)
{
    QWidget *target = window ? window->window() : QApplication::activeWindow();
    if (!target) return std::nullopt;
    const QPixmap picture = target->grab();
    if (picture.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(picture.toImage())) return std::nullopt;
    return bytes;
}

void captureSnapshot(std::function<void(std::optional<QByteArray>)> done)
{
    const auto provider = FeedbackConfiguration::current().snapshotProvider;
    const FeedbackWire::Return back;
    if (!provider) {
        // The grab happens now, while the lambda is being built, and only the delivery waits.
        back.post([picture = captureWindowSnapshot(), done = std::move(done)] { done(picture); });
        return;
    }
    provider([back, done = std::move(done)](std::optional<QByteArray> picture) {
        // The fallback grab runs inside the posted call, because it touches widgets and must stay
        // on the main thread.
        back.post([picture, done] { done(picture ? picture : captureWindowSnapshot()); });
    });
}

} // namespace tessel::FeedbackSnapshot
