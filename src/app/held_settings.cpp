/*
 * Loads the file over a serial default. Saving rereads the stored values so OpenableSettings can
 * fall back.
 */
#include "held_settings.h"

#include "app/openable_settings.h"

namespace pv {

void HeldSettings::Load() {
    values.type = kSerialLink;
    store_.Load(values);
}

void HeldSettings::SaveOpened() const {
    StoredSettings stored;
    store_.Load(stored);
    store_.SavePortSettings(OpenableSettings(values, stored));
}

}  // namespace pv
