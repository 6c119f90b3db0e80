#pragma once

#include <QByteArray>
#include <QDialog>

#include "views/hex_line_check.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace pv {

// Asks for the block check appended to hex lines: none or one of the table's checks, and for
// a check of more than one byte, the byte order, which starts at the check's usual one
// whenever a check is picked. `line` is the hex line as it stands (empty when it cannot be
// read): the dialog shows it with the check it would get. For received packets it asks the
// same, with a title and a note of their own and no line.
class HexCheckDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Use { HexLines, Packets };

    HexCheckDialog(QWidget* parent, const HexLineCheck& current, const QByteArray& line,
                   int language, Use use = Use::HexLines);

    HexLineCheck Choice() const;

    QComboBox* checks = nullptr;  // None first, then the table's checks in its order
    QRadioButton* littleFirst = nullptr;
    QRadioButton* bigFirst = nullptr;
    QLabel* preview = nullptr;  // the hex line and what it gets, hidden for an empty line

  private:
    void Picked();
    void ShowPreview();

    QByteArray line_;
    int language_;
};

}  // namespace pv
