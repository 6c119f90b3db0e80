#pragma once

#include <QString>

class QWidget;

namespace pv {

// A modal box with no icon and one OK button; `detail`, shown below the text, is plain text
// that can be selected and copied. Returns when the user closes it.
void ShowPlainBox(QWidget* parent, const QString& caption, const QString& text,
                  const QString& detail = {});
// The same box without waiting for the user: the caller goes on while it is open, and it is
// deleted when closed.
void OpenPlainBox(QWidget* parent, const QString& caption, const QString& text);

}  // namespace pv
