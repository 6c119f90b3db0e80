#pragma once

class QDialog;
class QFormLayout;

namespace pv {

// Lays out a small dialog: its form, and below it OK and Cancel in language `language`, which
// accept and reject the dialog.
void AddOkCancel(QDialog& dialog, QFormLayout* form, int language);

}  // namespace pv
