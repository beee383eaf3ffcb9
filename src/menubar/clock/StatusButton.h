#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace tessel::menubar {

// What the tray clock draws into: the item's whole face as one image, its tool tip and its
// accessibility text. The tray icon's adapter implements it; tests use a fake that keeps what it got.
class StatusButton : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setImage(const QImage &image) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setAccessibleText(const QString &text) = 0;
};

} // namespace tessel::menubar
