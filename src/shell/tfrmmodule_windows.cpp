#include "tfrmmodule.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

#include "net_mode_menu.h"
#include "send_box.h"
#include "window_set.h"

// What makes this window one of the program's several: the further windows, their fields
// taken from the opener, and how closing one ends only it or the program.
namespace pv {

TfrmModule::TfrmModule(WindowSet& set, int number)
    : QMainWindow(nullptr),
      store_(set.SettingsPath(), number),
      settings_(store_),
      windows_(&set),
      number_(number) {
    Build();
}

void TfrmModule::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) {
        // A further window stands where the set put it, beside the others.
        if (QScreen* s = number_ == 1 ? screen() : nullptr) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
        FormShow();
    }
}

void TfrmModule::mnuExitClick() {
    windows_->First()->close();  // which closes every window
}

void TfrmModule::closeEvent(QCloseEvent* e) {
    QMainWindow::closeEvent(e);
    if (!e->isAccepted()) {
        return;
    }
    if (number_ == 1) {
        windows_->End();
    } else {
        windows_->Closed(number_);
    }
}

void TfrmModule::mnuNewWindowClick() {
    windows_->NewWindow(this);
}

void TfrmModule::TakeFields(const TfrmModule& other) {
    pcPort->setCurrentIndex(other.pcPort->currentIndex());
    cmbPort->setEditText(other.cmbPort->currentText());
    cmbBaudrate->setEditText(other.cmbBaudrate->currentText());
    edIP->setText(other.edIP->text());
    edPort->setText(other.edPort->text());
    netMode->SetMode(other.netMode->Mode());
    sendBox->TakeFrom(*other.sendBox);
}

}  // namespace pv
