#include "language_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include "language_fonts.h"
#include "languages.h"

namespace pv {

namespace {

QFontDatabase::WritingSystem ScriptFor(int charset) {
    switch (charset) {
        case 134:
            return QFontDatabase::SimplifiedChinese;
        case 136:
            return QFontDatabase::TraditionalChinese;
        default:
            return QFontDatabase::Latin;
    }
}

QStringList PreferredFamilies(int charset) {
    switch (charset) {
        case 134:
            return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Droid Sans Fallback")};
        case 136:
            return {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Droid Sans Fallback")};
        default:
            return {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Noto Sans")};
    }
}

// The named family when installed, else one that draws the charset's script.
QString ResolveFamily(const QString& name, int charset) {
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(name)) {
        return name;
    }
    const QStringList covering = QFontDatabase::families(ScriptFor(charset));
    for (const QString& f : PreferredFamilies(charset)) {
        if (covering.contains(f)) {
            return f;
        }
    }
    if (!covering.isEmpty()) {
        return covering.first();
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

QFont FontForLanguage(int languageIndex, const QFont& base) {
    const LanguageFont font = ConvertFontRow(LanguageFontFor(languageIndex));
    QFont f = base;
    f.setFamilies({ResolveFamily(font.name, font.charset)});
    f.setPointSize(font.pointSize);
    if (font.style >= 0) {
        f.setBold(font.style & 1);
        f.setItalic(font.style & 2);
        f.setUnderline(font.style & 4);
        f.setStrikeOut(font.style & 8);
    }
    return f;
}

QColor LanguageFontColor(int languageIndex) {
    const LanguageFont font = ConvertFontRow(LanguageFontFor(languageIndex));
    return QColor::fromRgb(font.color & 0xFFFFFFu);
}

QFont DesignTimeFont() {
    return FontForLanguage(kEnglish, QFont());
}

QFont FixedPitchFont() {
    // Courier New where installed, else the nearest monospaced families. FreeMono stays in the
    // list as a fallback because it draws the control pictures that stand for control bytes.
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const char* name : {"Courier New", "DejaVu Sans Mono", "Liberation Mono", "FreeMono"}) {
        const QString family = QString::fromLatin1(name);
        if (installed.contains(family)) {
            families << family;
        }
    }
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!families.isEmpty()) {
        f.setFamilies(families);
    }
    f.setPointSize(10);
    f.setStyleHint(QFont::TypeWriter);
    // One glyph per character in a monospaced font needs no shaping, and shaping was most of
    // the cost of laying out received lines.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

}  // namespace pv
