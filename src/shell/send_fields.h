#pragma once

#include <QByteArray>

#include "views/send_composer.h"
#include "views/view_options.h"

class QCheckBox;
class QLineEdit;
class QWidget;

namespace pv {

// The send box's fields as one piece: the text and its frame options, and the hex line. The
// window lays the controls out; the Send buttons, Repeat and a new window read them here, so
// the options are read in one place.
struct SendFields {
    QLineEdit* text = nullptr;
    QLineEdit* hex = nullptr;
    QCheckBox* soh = nullptr;
    QLineEdit* sohText = nullptr;
    QCheckBox* bcc = nullptr;
    QCheckBox* eof = nullptr;

    SendOptions Options() const;
    // The text field's frame, its text in `encoding`, as Send sends it.
    QByteArray Frame(TextEncoding encoding) const;
    // The hex line's bytes into `bytes`; a line that breaks the rule is refused as Send(HEX)
    // refuses it (a box over `parent` in `language`, the character selected) and gives false.
    bool HexLine(QWidget* parent, int language, QByteArray* bytes) const;
    // Takes every field's text and tick from `other`.
    void TakeFrom(const SendFields& other) const;
};

}  // namespace pv
