/*
 * Builds the send group box from two text lines, two buttons, three check boxes and a small SOH
 * field at fixed pixel positions, and turns their contents into outgoing bytes. Frame encodes the
 * text field and wraps it with the tick-box options through BuildSendFrame. HexLine parses the hex
 * line, refuses bad input with a message, and appends the block check held in hexCheck_.
 * SetHexCheck replaces that check and emits an empty checkAppended, and TakeFrom copies every text
 * and tick from another box.
 */
#include "send_box.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

#include "hex_line_text.h"
#include "lang/captions.h"
#include "views/text_encoder.h"

namespace pv {

namespace {

// QLineEdit cuts text at 32767 characters unless told otherwise; these fields have no limit.
constexpr int kNoLengthLimit = 1 << 30;

// Sets absolute geometry and returns the same pointer, so each widget is created, placed and
// stored in one expression.
template <typename W>
W* Place(W* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, width, height);
    return w;
}

}  // namespace

SendBox::SendBox(QWidget* parent) : QGroupBox(QStringLiteral("Send data"), parent) {
    // Positions are pixels inside the group box with no layout, so the controls do not move when
    // the box is resized.
    edSend = Place(new QLineEdit(QStringLiteral("A"), this), 8, 17, 417, 24);
    edSendHex = Place(new QLineEdit(QStringLiteral("42 31 0D"), this), 8, 49, 630, 24);
    btnSendHex = Place(new QPushButton(QStringLiteral("Send (Hex)"), this), 640, 48, 121, 25);
    btnSend = Place(new QPushButton(QStringLiteral("Send"), this), 640, 16, 121, 25);
    chkEOF = Place(new QCheckBox(QStringLiteral("EOF"), this), 587, 16, 49, 25);
    chkSOH = Place(new QCheckBox(QStringLiteral("SOH"), this), 431, 18, 49, 25);
    edSOH = Place(new QLineEdit(QStringLiteral("01"), this), 486, 17, 25, 24);
    chkBCC = Place(new QCheckBox(QStringLiteral("BCC"), this), 523, 16, 49, 25);

    for (QLineEdit* e : {edSend, edSendHex}) {
        // Lifts the default length cap on both free-text fields. The SOH field is held to two
        // characters.
        e->setMaxLength(kNoLengthLimit);
    }
    edSOH->setMaxLength(2);
    // EOF starts ticked; SOH and BCC start unticked.
    chkEOF->setChecked(true);

    // Tab order among siblings, as declared.
    setTabOrder(edSend, edSendHex);
    setTabOrder(edSendHex, btnSendHex);
    setTabOrder(btnSendHex, btnSend);
    setTabOrder(btnSend, chkEOF);
    setTabOrder(chkEOF, chkSOH);
    setTabOrder(chkSOH, edSOH);
    setTabOrder(edSOH, chkBCC);
}

SendOptions SendBox::Options() const {
    SendOptions options;
    options.soh = chkSOH->isChecked();
    options.sohText = edSOH->text();
    options.bcc = chkBCC->isChecked();
    options.eof = chkEOF->isChecked();
    return options;
}

QByteArray SendBox::Frame(TextEncoding encoding) const {
    return BuildSendFrame(EncodeText(edSend->text(), encoding), Options());
}

bool SendBox::HexLine(QWidget* parent, int language, QByteArray* bytes) {
    const QString line = edSendHex->text();
    const HexLineResult result = ParseHexLine(line);
    if (!result.ok) {
        // The field is passed so the refusal can select the offending character. On refusal *bytes
        // is left untouched.
        RefuseHexLine(parent, LanguageTexts().strHexRefused, line, result, language, edSendHex);
        return false;
    }
    *bytes = WithCheck(result.bytes);
    return true;
}

QByteArray SendBox::WithCheck(const QByteArray& line) {
    const QByteArray appended = hexCheck_.For(line);
    // An empty result from the check means nothing was appended, so no signal is sent.
    if (!appended.isEmpty()) {
        emit checkAppended(appended);
    }
    return line + appended;
}

void SendBox::SetHexCheck(const HexLineCheck& check) {
    hexCheck_ = check;
    emit checkAppended({});  // what the old check appended says nothing of the new one
}

void SendBox::TakeFrom(const SendBox& other) const {
    // The method is const, but it writes through the widget pointers. Three texts and three ticks
    // are copied, and the buttons are left alone.
    for (const auto& [to, from] :
         {std::pair{edSend, other.edSend}, std::pair{edSendHex, other.edSendHex},
          std::pair{edSOH, other.edSOH}}) {
        to->setText(from->text());
    }
    for (const auto& [to, from] : {std::pair{chkSOH, other.chkSOH}, std::pair{chkBCC, other.chkBCC},
                                   std::pair{chkEOF, other.chkEOF}}) {
        to->setChecked(from->isChecked());
    }
}

void SendBox::Retranslate(int language) {
    const LanguageTextTable& t = LanguageTexts();
    setTitle(t.strSendData[language]);
    btnSend->setText(t.strSend[language]);
    // The hex button reuses the translated Send caption and adds a fixed (HEX) suffix.
    btnSendHex->setText(t.strSend[language] + QStringLiteral("(HEX)"));
}

}  // namespace pv
