#pragma once

#include "FeedbackTestKit.h"
#include "kits/feedback/FeedbackForm.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackView.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

namespace tessel::test {

// A small real JPEG, as a window snapshot would be.
inline QByteArray composerJpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Types the message as a person would, into the composer's editor.
inline void composerType(FeedbackView &view, const QString &message)
{
    view.form()->messageEditor()->setFocus();
    view.form()->messageEditor()->setPlainText(message);
}

// Presses Send and waits until the send is over; false when it never ended.
inline bool composerSend(FeedbackView &view)
{
    QTest::mouseClick(view.form()->sendButton(), Qt::LeftButton);
    return QTest::qWaitFor([&view] { return !view.state().sending; }, tessel::test::mustComeMs);
}

inline QJsonObject composerReport(const FeedbackWorld &world, int index = 0)
{
    const auto reports = world.server.requestsTo(QStringLiteral("/report"));
    return index < reports.size() ? jsonObject(reports.at(index).body) : QJsonObject();
}

} // namespace tessel::test
