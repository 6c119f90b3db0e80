/*
 * Shows the packet rules dialog with three tickable rules: a gap in milliseconds, end bytes
 * written as a hex line, and a fixed length. Each value field is enabled only while its tick is
 * set. The dialog subclass checks the end bytes before it may close and keeps the parsed bytes.
 * AskPacketRules copies the ticked values into the caller's rules only after OK.
 */
#include "packets_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "form_dialog.h"
#include "lang/captions.h"
#include "plain_box.h"
#include "views/hex_text.h"

namespace pv {

namespace {

// Checks the end bytes before the dialog may close.
class PacketsDialog : public QDialog {
  public:
    using QDialog::QDialog;
    // Set by AskPacketRules before exec; accept reads them.
    QCheckBox* useEnd = nullptr;
    QLineEdit* end = nullptr;
    int language = 0;
    // Filled by the parse in accept and read back after OK, so the hex text is parsed only once.
    QByteArray endBytes;

  protected:
    void accept() override {
        // An unticked rule skips the check. A ticked field must parse and give at least one byte,
        // so an empty field is refused too.
        if (useEnd->isChecked() && (!ParseEndBytes(end->text(), &endBytes) || endBytes.isEmpty())) {
            const LanguageTextTable& t = LanguageTexts();
            ShowPlainBox(this, t.strErrorCaption[language], t.strPacketEndBad[language]);
            // Returning without calling QDialog::accept keeps the dialog open, with focus on the
            // rejected field.
            end->setFocus();
            return;
        }
        QDialog::accept();
    }
};

}  // namespace

bool AskPacketRules(QWidget* parent, int language, PacketRules* rules) {
    const LanguageTextTable& t = LanguageTexts();
    const int i = language;
    PacketsDialog dialog(parent);
    dialog.language = i;
    dialog.setWindowTitle(DialogTitle(t.strPacketsItem[i]));

    auto* useGap = new QCheckBox(t.strPacketGap[i]);
    auto* gap = new QSpinBox;
    gap->setRange(PacketRules::kMinGapMs, PacketRules::kMaxGapMs);
    gap->setSuffix(t.strMsSuffix[i]);
    // An unused rule, held as zero, still shows a starting value with its tick cleared: 20 ms
    // here, and 8 bytes for the length below.
    gap->setValue(rules->gapMs > 0 ? rules->gapMs : 20);
    useGap->setChecked(rules->gapMs > 0);

    dialog.useEnd = new QCheckBox(t.strPacketEnd[i]);
    dialog.end = new QLineEdit(rules->end.isEmpty() ? QStringLiteral("0D 0A")
                                                    : FormatHexLine(rules->end).trimmed());
    dialog.useEnd->setChecked(!rules->end.isEmpty());

    auto* useLength = new QCheckBox(t.strPacketLength[i]);
    auto* length = new QSpinBox;
    length->setRange(1, PacketRules::kMaxLength);
    length->setSuffix(t.strBytesSuffix[i]);
    length->setValue(rules->length > 0 ? rules->length : 8);
    useLength->setChecked(rules->length > 0);

    auto* note = new QLabel(t.strPacketsNote[i]);
    note->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(useGap, gap);
    form->addRow(dialog.useEnd, dialog.end);
    form->addRow(useLength, length);
    form->addRow(note);
    AddOkCancel(dialog, form, i);
    // Each field follows its tick now and on every toggle, so unticked values cannot be edited.
    for (auto [box, field] : {std::pair<QCheckBox*, QWidget*>{useGap, gap},
                              {dialog.useEnd, dialog.end},
                              {useLength, length}}) {
        field->setEnabled(box->isChecked());
        QObject::connect(box, &QCheckBox::toggled, field, &QWidget::setEnabled);
    }

    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Built fresh so that each unticked rule becomes 0 or empty. The caller's rules change only on
    // OK.
    PacketRules chosen;
    chosen.gapMs = useGap->isChecked() ? gap->value() : 0;
    chosen.end = dialog.useEnd->isChecked() ? dialog.endBytes : QByteArray();
    chosen.length = useLength->isChecked() ? length->value() : 0;
    *rules = chosen;
    return true;
}

}  // namespace pv
