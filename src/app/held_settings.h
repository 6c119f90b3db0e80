#pragma once

#include "app/settings_store.h"

namespace pv {

// The link settings and the language a window holds: a first start's until the settings file
// is read, then the file's, and the active page's from each open on, stored as it succeeds.
class HeldSettings {
  public:
    explicit HeldSettings(SettingsStore store) : store_(std::move(store)) {}

    // `type` is the link kind last read or opened.
    StoredSettings values;

    // Reads the file over the values held; the kind is the serial one when none could be read.
    void Load();
    // Stores the values as those of an open: a setting that could never open gives way to the
    // one stored before (see OpenableSettings). The language is not written.
    void SaveOpened() const;
    void SaveLanguage() const { store_.SaveLanguage(values.languageFlag); }

  private:
    SettingsStore store_;
};

}  // namespace pv
