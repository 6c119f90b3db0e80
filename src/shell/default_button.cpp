/*
 * Turns Enter typed in watched widgets into a click on a push button: Route records each widget's
 * target and installs this object as that widget's event filter, and eventFilter looks the target
 * up when a key press arrives.
 */
#include "default_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace pv {

DefaultButton::DefaultButton(QPushButton* button, QObject* parent)
    : QObject(parent), button_(button) {}

void DefaultButton::Route(QWidget* w, QPushButton* target) {
    targets_.insert(w, target ? target : button_);
    w->installEventFilter(this);
}

bool DefaultButton::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Masking off the keypad modifier lets the keypad's Enter through, while any other held
        // modifier leaves the key to the widget.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QPushButton* target = targets_.value(watched, button_);
            if (target->isEnabled()) {
                target->click();
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace pv
