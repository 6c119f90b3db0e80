#pragma once

#include <QHash>
#include <QObject>

class QPushButton;
class QWidget;

namespace pv {

// The window's default button, which a main window does not have by itself: Enter (or the
// keypad's Enter) with no other modifier, typed in a watched widget, clicks the button routed
// to that widget, the default one unless another was named. A disabled target takes nothing;
// the key never reaches the widget either way.
class DefaultButton : public QObject {
    Q_OBJECT
  public:
    DefaultButton(QPushButton* button, QObject* parent);

    // Enter in `w` clicks `target` (nullptr: the default button).
    void Route(QWidget* w, QPushButton* target = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QPushButton* button_;
    QHash<QObject*, QPushButton*> targets_;
};

}  // namespace pv
