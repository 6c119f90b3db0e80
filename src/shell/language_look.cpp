#include "language_look.h"

#include <QPalette>
#include <QWidget>

#include "lang/language_font.h"

namespace pv {

void ApplyLanguageFont(QWidget* target, int language) {
    target->setFont(FontForLanguage(language, target->font()));
    // Live controls only: disabled ones keep the style's greyed text, or they would look live.
    QPalette p = target->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            p.setColor(group, role, LanguageFontColor(language));
        }
    }
    target->setPalette(p);
}

}  // namespace pv
