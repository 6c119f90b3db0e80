/*
 * Reads a set of send controls that it only points to and never creates or owns. Options collects
 * the SOH, BCC and EOF ticks and the SOH text. Frame encodes the text field and frames it with
 * those options. HexLine parses the hex line, and TakeFrom copies texts and ticks from another
 * set. All six pointers must be set before any method is called.
 */
#include "send_fields.h"

#include <QCheckBox>
#include <QLineEdit>

#include <utility>

#include "hex_line_text.h"
#include "views/text_encoder.h"

namespace pv {

SendOptions SendFields::Options() const {
    SendOptions options;
    options.soh = soh->isChecked();
    options.sohText = sohText->text();
    options.bcc = bcc->isChecked();
    options.eof = eof->isChecked();
    return options;
}

QByteArray SendFields::Frame(TextEncoding encoding) const {
    return BuildSendFrame(EncodeText(text->text(), encoding), Options());
}

bool SendFields::HexLine(QWidget* parent, int language, QByteArray* bytes) const {
    const QString line = hex->text();
    const HexLineResult result = ParseHexLine(line);
    if (!result.ok) {
        RefuseHexLine(parent, LanguageTexts().strHexRefused, line, result, language, hex);
        return false;
    }
    *bytes = result.bytes;
    return true;
}

void SendFields::TakeFrom(const SendFields& other) const {
    // The method is const, yet it changes the widgets the pointers refer to.
    for (const auto& [to, from] : {std::pair{text, other.text}, std::pair{hex, other.hex},
                                   std::pair{sohText, other.sohText}}) {
        to->setText(from->text());
    }
    for (const auto& [to, from] :
         {std::pair{soh, other.soh}, std::pair{bcc, other.bcc}, std::pair{eof, other.eof}}) {
        to->setChecked(from->isChecked());
    }
}

}  // namespace pv
