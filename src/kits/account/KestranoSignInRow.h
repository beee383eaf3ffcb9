#pragma once

#include "kits/account/KestranoSignInMethod.h"
#include "platform/DynamicColor.h"

#include <QAbstractButton>
#include <QColor>
#include <QTimer>

namespace tessel {

// One large row of the sign-in chooser: the method's tile, its title (with the "Last time" badge on
// the method used last) and subtitle, and a chevron, or a small spinner while this method's sign-in
// runs. A button: a click, Space or Return starts it; Up and Down move between rows. The chooser owns
// it and sets its state; main thread.
class KestranoSignInRow : public QAbstractButton
{
    Q_OBJECT
public:
    inline static const QString lastTimeBadge = QStringLiteral("Last time");
    inline static const QString usedLastTimeSuffix = QStringLiteral(", used last time");
    inline static const QString signingInValue = QStringLiteral("Signing in");

    static constexpr int minimumHeight = 64;
    static constexpr int cornerRadius = 14;
    static constexpr int tileSize = 40;

    explicit KestranoSignInRow(KestranoSignInMethod method, QWidget *parent = nullptr);

    [[nodiscard]] KestranoSignInMethod method() const { return m_method; }
    [[nodiscard]] bool isLast() const { return m_last; }
    void setLast(bool last);
    // This row's sign-in is running: a spinner in place of the chevron.
    [[nodiscard]] bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setAccent(const QColor &accent);
    // "Signing in" while busy, else empty: what assistive technology reads as the row's value.
    [[nodiscard]] QString accessibleValue() const;

    // The chooser's colours, light and dark.
    [[nodiscard]] static DynamicColor primary();
    [[nodiscard]] static DynamicColor secondary();
    [[nodiscard]] static DynamicColor ground();
    [[nodiscard]] static DynamicColor failureRed();
    // The text styles, in pixels: body, footnote and caption.
    [[nodiscard]] static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
    static constexpr int bodySize = 14;
    static constexpr int footnoteSize = 12;
    static constexpr int captionSize = 11;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Where each part of the row goes at a width, and the row's height there.
    struct Geometry
    {
        QRectF tile;
        QRectF title;
        QRectF badge;
        QRectF subtitle;
        QRectF trailing;
        int height = minimumHeight;
    };
    [[nodiscard]] Geometry geometryFor(int width) const;
    void refreshAccessibleTexts();

    KestranoSignInMethod m_method;
    bool m_last = false;
    bool m_busy = false;
    QColor m_accent;
    QTimer m_spin;
    int m_spinStep = 0;
    bool m_focusRing = false;
};

} // namespace tessel
