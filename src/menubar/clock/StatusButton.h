#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

namespace tessel::menubar {

// What the tray clock draws into: the item's whole face as one image, its tool tip and its
// accessibility text; where the host draws the icon as a square, the square faces at the sizes the
// host may pick; and, for hosts that show a text beside the icon, the face as one line of text. The
// tray icon's and the StatusNotifierItem's adapters implement it; tests use a fake that keeps what
// it got.
class StatusButton : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString accessibleText READ accessibleText NOTIFY accessibleTextChanged)
public:
    using QObject::QObject;
    virtual void setImage(const QImage &image) = 0;
    virtual void setToolTip(const QString &text) = 0;
    // Tray icons have no accessibility channel of their own, so the text is kept here as a property
    // for whoever can show it.
    virtual void setAccessibleText(const QString &text);
    [[nodiscard]] QString accessibleText() const { return m_accessibleText; }
    // Whether the host gives the icon a square; the clock then draws the square face. Asked at every
    // render, and part of the change key, so a slot that changes shape is redrawn at the next one.
    [[nodiscard]] virtual bool square() const { return false; }
    // The square faces, smallest first; the first one unless the host can take several.
    virtual void setSquareImages(const QList<QImage> &images)
    {
        if (!images.isEmpty()) setImage(images.constFirst());
    }
    // The face as text beside the icon, and a text at least as wide as it will grow (the host keeps
    // room for it); dropped by hosts that show no label.
    virtual void setLabel(const QString &text, const QString &guide)
    {
        Q_UNUSED(text);
        Q_UNUSED(guide);
    }

signals:
    void accessibleTextChanged();

private:
    QString m_accessibleText;
};

} // namespace tessel::menubar
