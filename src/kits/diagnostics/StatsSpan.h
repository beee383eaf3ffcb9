#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace tessel {

// Times how long a widget is on screen as a usage span: a show begins the span for `id` under a
// token of its own, a hide ends it. Two widgets with the same id keep their spans apart by token; a
// widget shown, hidden and shown again counts two uses and two spans under the same token. Lives as
// a child of the widget, on the main thread.
class StatsSpan : public QObject
{
    Q_OBJECT
public:
    // Attaches a span to the widget; the widget owns it.
    static StatsSpan *attach(QWidget *widget, const QString &id);

    [[nodiscard]] QString id() const { return m_id; }
    [[nodiscard]] QString token() const { return m_token; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StatsSpan(QWidget *widget, const QString &id);

    QString m_id;
    QString m_token;
};

} // namespace tessel
