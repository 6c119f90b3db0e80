#pragma once

#include <QAccessibleWidget>

namespace pv {

class RecvView;

// What a screen reader reads of a receive view: its text, read-only, with the selection and
// character places a read-only text editor offers.
class RecvViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit RecvViewAccessible(RecvView* view);

    // Makes receive views use this class; once is enough.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int) override;
    void setSelection(int, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int) override;
    QString attributes(int, int* start, int* end) const override;

  private:
    RecvView* View() const;
};

}  // namespace pv
