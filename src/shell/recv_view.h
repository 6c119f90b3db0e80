#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

namespace pv {

// A read-only receive view that reports double clicks and, when asked, every character
// typed into it (keys and input-method text) instead of inserting it.
class RecvView : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit RecvView(QWidget* parent = nullptr);

    // When on, typed characters are reported by typed() and Tab stays in the view.
    void SetTerminalKeys(bool on);

    // Lines as stored: text after the last line end counts only when it is not empty.
    int LineCount() const;
    void DeleteFirstLine();
    void AppendChars(const QString& chars);
    void AppendLineEnd();
    void ClearView();

  signals:
    void typed(QChar ch);
    void doubleClicked();

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void HoldPaint();
    void ScrollToEndIfFollowing(bool wasAtEnd);
    bool AtEnd() const;
    bool terminalKeys_ = false;
    QTextCursor end_;
    QElapsedTimer sincePaint_;
    QTimer releasePaint_;
};

}  // namespace pv
