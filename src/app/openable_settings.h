#pragma once

#include "settings_store.h"

namespace pv {

// The link settings as they may be stored after an open. A line settings text, address or TCP
// port that could never open (one typed on the other page and refused there) gives way to the
// one stored before, or to the first start's when that one could not open either; the other
// fields are `typed`'s.
StoredSettings OpenableSettings(const StoredSettings& typed, const StoredSettings& stored);

}  // namespace pv
