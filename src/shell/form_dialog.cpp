/*
 * Builds the lower part of a small form dialog: a button box whose OK and Cancel captions come
 * from the language table, wired to accept and reject, placed under the form in a vertical layout
 * set on the dialog.
 */
#include "form_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "lang/captions.h"

namespace pv {

void AddOkCancel(QDialog& dialog, QFormLayout* form, int language) {
    const LanguageTextTable& t = LanguageTexts();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(t.strOk[language]);
    buttons->button(QDialogButtonBox::Cancel)->setText(t.strCancel[language]);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace pv
