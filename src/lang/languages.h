#pragma once

#include <QString>

namespace pv {

// The language index: the column the window reads in the caption and font tables.
enum Language : int { kEnglish = 0, kSimplifiedChinese = 1, kTraditionalChinese = 2 };
constexpr int kLanguageCount = 3;

// The name a language is stored under: "English", "ChineseGB" or "ChineseBIG5". An index out
// of range gives English's.
QString LanguageFlagFor(int languageIndex);
// The language a stored name stands for. The whole text is compared, exactly and with its
// letter case; any other text, the empty one included, means English.
int LanguageIndexForFlag(const QString& flag);

}  // namespace pv
