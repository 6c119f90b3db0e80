/*
 * Builds the check dialog's controls and keeps them consistent with each other. The combo box
 * lists None first and then each table check, so a row above 0 maps to BlockChecks()[row - 1], and
 * Choice reads the controls back into a HexLineCheck. Picking a check goes through Picked, which
 * resets the byte order to that check's usual one and enables the order buttons only for checks
 * wider than one byte. ShowPreview then redraws the line's tail with what Choice would append. The
 * constructor calls Picked before restoring the current order, so the stored order wins over the
 * usual one when the dialog opens.
 */
#include "hex_check_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "form_dialog.h"
#include "lang/captions.h"
#include "views/hex_text.h"

namespace pv {

namespace {

// At most this many bytes from the line's end are shown in the preview.
constexpr qsizetype kPreviewBytes = 16;

}  // namespace

HexCheckDialog::HexCheckDialog(QWidget* parent, const HexLineCheck& current, const QByteArray& line,
                               int language, Use use)
    : QDialog(parent), line_(line), language_(language) {
    const LanguageTextTable& t = LanguageTexts();
    const bool packets = use == Use::Packets;
    setWindowTitle(DialogTitle((packets ? t.strPacketCheck : t.strHexCheck)[language]));
    checks = new QComboBox;
    checks->addItem(t.strHexCheckNone[language]);
    for (const BlockCheck& c : BlockChecks()) {
        checks->addItem(QString::fromLatin1(c.title));
    }
    littleFirst = new QRadioButton(t.strLittleFirst[language]);
    bigFirst = new QRadioButton(t.strBigFirst[language]);
    auto* group = new QButtonGroup(this);
    group->addButton(littleFirst);
    group->addButton(bigFirst);
    auto* orders = new QVBoxLayout;
    orders->addWidget(littleFirst);
    orders->addWidget(bigFirst);
    preview = new QLabel;
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* note = new QLabel((packets ? t.strPacketCheckNote : t.strHexCheckNote)[language]);
    note->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(t.strHexCheckKind[language], checks);
    form->addRow(t.strByteOrder[language], orders);
    form->addRow(preview);
    form->addRow(note);
    AddOkCancel(*this, form, language);

    // The current check points into the table, so its distance from the table's start, plus one
    // for None, is its row. For example, the table's third check sits at row 3, and no check
    // selects None at 0.
    const int index =
        current.check ? static_cast<int>(current.check - BlockChecks().data()) + 1 : 0;
    checks->setCurrentIndex(index);
    // Picked overwrites the order with the check's usual one, so it must run before the saved
    // order is applied on the next line, or that order would be lost.
    Picked();
    (current.order == ByteOrder::BigFirst ? bigFirst : littleFirst)->setChecked(true);
    ShowPreview();

    connect(checks, &QComboBox::currentIndexChanged, this, [this] {
        Picked();
        ShowPreview();
    });
    // An exclusive group toggles both the button turned off and the one turned on, so one switch
    // may rebuild the preview twice; each rebuild gives the same text.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { ShowPreview(); });
}

HexLineCheck HexCheckDialog::Choice() const {
    HexLineCheck c;
    const int index = checks->currentIndex();
    if (index > 0) {
        c.check = &BlockChecks()[static_cast<size_t>(index - 1)];
    }
    c.order = bigFirst->isChecked() ? ByteOrder::BigFirst : ByteOrder::LittleFirst;
    return c;
}

void HexCheckDialog::Picked() {
    // Usual is given only the picked check, so the buttons move to that check's default order.
    // With None picked the check is null, and both buttons end up disabled whatever order Usual
    // gives.
    const HexLineCheck usual = HexLineCheck::Usual(Choice().check);
    (usual.order == ByteOrder::BigFirst ? bigFirst : littleFirst)->setChecked(true);
    // One byte has no order to choose.
    const bool ordered = usual.check && usual.check->Bytes() > 1;
    littleFirst->setEnabled(ordered);
    bigFirst->setEnabled(ordered);
}

void HexCheckDialog::ShowPreview() {
    // For gives the bytes the chosen check and order would add to the line; an empty result adds
    // nothing to the preview.
    const QByteArray appended = Choice().For(line_);
    preview->setVisible(!line_.isEmpty());
    // A long line shows its end, where the check goes.
    QString text = FormatHexLine(line_.right(kPreviewBytes)).trimmed();
    // For example, a 20-byte line shows its last 16 bytes after "... ", while a line of exactly 16
    // bytes shows them all with no mark.
    if (line_.size() > kPreviewBytes) {
        text.prepend(QStringLiteral("... "));
    }
    if (!appended.isEmpty()) {
        text += QLatin1Char(' ') + AppendedText(appended);
    }
    preview->setText(LanguageTexts().strHexCheckPreview[language_].arg(text));
}

}  // namespace pv
