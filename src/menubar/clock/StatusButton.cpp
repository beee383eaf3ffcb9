/*
 * Stores the text before signalling, so listeners read the new value; equal text stays silent.
 */
#include "menubar/clock/StatusButton.h"

namespace tessel::menubar {

void StatusButton::setAccessibleText(const QString &text)
{
    if (m_accessibleText == text) return;
    m_accessibleText = text;
    emit accessibleTextChanged();
}

} // namespace tessel::menubar
