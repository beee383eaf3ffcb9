#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;

namespace tessel::calendar {

// The weather service's mark in the sheet's footer, loaded from the service's address for the
// palette's scheme (the dark mark on a dark window), fitted into 14 pixels of height. Until it loads,
// and when it fails, the service's name stands in its place as text. Main thread.
class WeatherMark : public QWidget
{
    Q_OBJECT
public:
    static constexpr int markHeight = 14;
    static constexpr int loadTimeoutMs = 15000;

    WeatherMark(const QUrl &light, const QUrl &dark, const QString &name, QWidget *parent = nullptr);

    // Whether the mark (not the name) shows now.
    [[nodiscard]] bool showsImage() const;
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void load();
    [[nodiscard]] bool dark() const;

    QUrl m_light;
    QUrl m_dark;
    QString m_name;
    QImage m_images[2]; // light, dark
    bool m_asked[2] = {false, false};
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace tessel::calendar
