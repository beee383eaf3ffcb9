#include "kits/update/RKUpdateExperience.h"

#include "platform/CallLog.h"

namespace tessel::RKUpdateExperience {

namespace {
Adopted &rkExperienceAdopted()
{
    static Adopted adopted;
    return adopted;
}
} // namespace

void adopt(const QString &appName, const std::optional<QUrl> &notesUrl, const std::optional<QColor> &accent,
           std::function<bool()> inUse, bool addMenu)
{
    rkExperienceAdopted() = Adopted{appName, notesUrl, accent, std::move(inUse), addMenu};
    CallLog::note(QStringLiteral("RKUpdateExperience.adopt ") + appName);
}

const Adopted &adopted()
{
    return rkExperienceAdopted();
}

bool appInUse()
{
    const Adopted &a = rkExperienceAdopted();
    return a.inUse && a.inUse();
}

} // namespace tessel::RKUpdateExperience
