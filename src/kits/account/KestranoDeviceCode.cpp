/*
 * Fills the four fields from the constructor's arguments, moving the texts and the date; no setter
 * changes them later.
 */
#include "kits/account/KestranoDeviceCode.h"

#include <utility>

namespace tessel {

KestranoDeviceCode::KestranoDeviceCode(QString userCode, QString verificationURL, QDateTime expiresAt,
                                       double interval)
    : m_userCode(std::move(userCode)), m_verificationURL(std::move(verificationURL)),
      m_expiresAt(std::move(expiresAt)), m_interval(interval)
{
}

} // namespace tessel
