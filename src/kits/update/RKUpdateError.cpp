/*
 * Stores the message as UTF-8 too, so what() returns lasting bytes.
 */
#include "kits/update/RKUpdateError.h"

namespace tessel {

RKUpdateError::RKUpdateError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

} // namespace tessel
