#include "platform/EventSound.h"

#include "platform/SerialQueue.h"

#include <dlfcn.h>

namespace tessel::EventSound {

namespace {

using CaContextCreate = int (*)(void **context);
using CaContextPlay = int (*)(void *context, quint32 id, ...);

struct EventSoundCanberra
{
    void *context = nullptr;
    CaContextPlay play = nullptr;
};

// Loaded once; a missing library leaves both members empty for the life of the process.
const EventSoundCanberra &eventSoundCanberra()
{
    static const EventSoundCanberra loaded = [] {
        EventSoundCanberra c;
        void *lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return c;
        auto create = reinterpret_cast<CaContextCreate>(dlsym(lib, "ca_context_create"));
        auto play = reinterpret_cast<CaContextPlay>(dlsym(lib, "ca_context_play"));
        if (!create || !play || create(&c.context) != 0 || !c.context) {
            c.context = nullptr;
            return c;
        }
        c.play = play;
        return c;
    }();
    return loaded;
}

// The thread the sounds are played on, for the life of the process.
SerialQueue &eventSoundQueue()
{
    static auto *queue = new SerialQueue(QStringLiteral("event sounds"));
    return *queue;
}

} // namespace

void play(const QString &eventId, const QString &description)
{
    const QByteArray id = eventId.toUtf8();
    const QByteArray text = description.isEmpty() ? id : description.toUtf8();
    eventSoundQueue().async([id, text] {
        const EventSoundCanberra &c = eventSoundCanberra();
        if (!c.context || !c.play) return;
        // Property names of libcanberra's proplist, then the terminating null.
        c.play(c.context, 0, "event.id", id.constData(), "event.description", text.constData(),
               static_cast<const char *>(nullptr));
    });
}

} // namespace tessel::EventSound
