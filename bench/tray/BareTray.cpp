// The floor of the launch bench: a bare Qt tray program, built beside it with the same Qt and flags. It
// shows one tray icon and, on a click, one popup panel with a line of text; nothing else. With
// TESSEL_BARE_TRAY_TEXT=1 its icon is the time drawn as text, as a clock's face is, so it loads the
// system's fonts before it docks.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QPixmap face(22, 22);
    face.fill(Qt::transparent);
    {
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        if (qgetenv("TESSEL_BARE_TRAY_TEXT") == "1") {
            QFont font = painter.font();
            font.setPixelSize(9);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(face.rect(), Qt::AlignCenter,
                             QTime::currentTime().toString(QStringLiteral("HH:mm")));
        } else {
            painter.setBrush(QColor(0x2F, 0x6F, 0x62));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(face.rect().adjusted(2, 2, -2, -2));
        }
    }
    QSystemTrayIcon icon{QIcon(face)};
    QWidget panel(nullptr, Qt::Popup);
    auto *column = new QVBoxLayout(&panel);
    column->addWidget(new QLabel(QStringLiteral("Bare tray panel"), &panel));
    panel.resize(320, 240);
    QObject::connect(&icon, &QSystemTrayIcon::activated, &panel, [&](QSystemTrayIcon::ActivationReason) {
        const QRect at = icon.geometry();
        panel.move(at.bottomLeft());
        panel.show();
    });
    icon.show();
    return app.exec();
}
