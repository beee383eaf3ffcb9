#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tessel {

// The update kit's error: domain "RKUpdate", code 1, its message the description. Thrown inside the
// kit only, by the steps of an install, and caught by the check or the headless update that ran them.
class RKUpdateError : public std::exception
{
public:
    explicit RKUpdateError(QString message);
    [[nodiscard]] QString description() const { return m_message; }
    [[nodiscard]] static QString domain() { return QStringLiteral("RKUpdate"); }
    [[nodiscard]] static int code() { return 1; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace tessel
