/*
 * Maps language indexes to their stored names and back; anything out of range or unknown means
 * English.
 */
#include "languages.h"

namespace pv {

namespace {

// Ordered by Language value, so kFlags[i] is the stored name of index i.
constexpr const char* kFlags[kLanguageCount] = {"English", "ChineseGB", "ChineseBIG5"};

}  // namespace

QString LanguageFlagFor(int languageIndex) {
    if (languageIndex < 0 || languageIndex >= kLanguageCount) {
        languageIndex = kEnglish;
    }
    return QString::fromLatin1(kFlags[languageIndex]);
}

int LanguageIndexForFlag(const QString& flag) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (flag == QLatin1String(kFlags[i])) {
            return i;
        }
    }
    return kEnglish;
}

}  // namespace pv
