#pragma once

#include <QByteArray>
#include <QString>

#include "views/view_options.h"

namespace pv {

// The bytes that send `text` in an encoding. Bytes: the system's encoding, as the window has
// always sent. A character the encoding has no code for goes out as '?', as the system's own
// conversions render it, so the device still sees one mark in its place.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

}  // namespace pv
