#pragma once

#include <QDateTime>
#include <QString>

namespace tessel {

// The code of one device-code sign-in, handed to the caller to show: the code the person types on
// another device, the page where it is typed, when it expires and the pause between polls.
class KestranoDeviceCode
{
public:
    KestranoDeviceCode(QString userCode, QString verificationURL, QDateTime expiresAt, double interval);

    [[nodiscard]] const QString &userCode() const { return m_userCode; }
    [[nodiscard]] const QString &verificationURL() const { return m_verificationURL; }
    [[nodiscard]] const QDateTime &expiresAt() const { return m_expiresAt; }
    [[nodiscard]] double interval() const { return m_interval; }

private:
    QString m_userCode;
    QString m_verificationURL;
    QDateTime m_expiresAt;
    double m_interval = 0;
};

} // namespace tessel
