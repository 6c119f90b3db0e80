#pragma once

#include <QByteArray>
#include <QGroupBox>

#include "views/hex_line_check.h"
#include "views/send_composer.h"
#include "views/view_options.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace pv {

// The send box: the text field and its frame options, the hex line and the two Send buttons,
// laid out as the window shows them. The window, the Send tools and the command list share it,
// so the fields and options are read in one place.
class SendBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit SendBox(QWidget* parent);

    // In the order they are made, which is also their order on screen.
    QLineEdit* edSend = nullptr;
    QLineEdit* edSendHex = nullptr;
    QPushButton* btnSendHex = nullptr;
    QPushButton* btnSend = nullptr;
    QCheckBox* chkEOF = nullptr;
    QCheckBox* chkSOH = nullptr;
    QLineEdit* edSOH = nullptr;
    QCheckBox* chkBCC = nullptr;

    SendOptions Options() const;
    // The text field's frame, its text in `encoding`, as Send sends it.
    QByteArray Frame(TextEncoding encoding) const;
    // The hex line's bytes, with the block check appended, into `bytes`; a line that breaks
    // the rule is refused as Send(HEX) refuses it (a box over `parent` in `language`, the
    // character selected) and gives false.
    bool HexLine(QWidget* parent, int language, QByteArray* bytes);
    // `line` with the block check for hex lines appended, as it goes out.
    QByteArray WithCheck(const QByteArray& line);
    const HexLineCheck& HexCheck() const { return hexCheck_; }
    void SetHexCheck(const HexLineCheck& check);
    // Takes every field's text and tick from `other`.
    void TakeFrom(const SendBox& other) const;
    void Retranslate(int language);

  signals:
    // The check bytes WithCheck appended; empty when the check changes.
    void checkAppended(const QByteArray& appended);

  private:
    HexLineCheck hexCheck_;
};

}  // namespace pv
