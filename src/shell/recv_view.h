#pragma once

#include <QPlainTextEdit>
#include <QTimer>

#include "views/catch_up_pacing.h"
#include "views/view_lines.h"

namespace pv {

// A read-only receive view that reports double clicks and, when asked, every character
// typed into it (keys and input-method text) instead of inserting it. It paints the lines of
// the receive model: they change at once, and the text document follows them at most 25
// times a second.
class RecvView : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit RecvView(QWidget* parent = nullptr);

    // When on, typed characters are reported by typed() and Tab stays in the view.
    void SetTerminalKeys(bool on);

    // The lines this view shows from now on (none: nullptr); it reads them whenever events
    // run, so whoever owns them detaches the view before they go.
    void Show(ViewLines* lines);
    // Loads the fonts and glyphs of every character the view can show, ahead of the data.
    void WarmUp();
    // Where in each frame this view's document catches up, in milliseconds.
    void SetFramePhase(int ms) { pacing_.SetPhase(ms); }
    // Brings the document up to date now instead of at the next frame.
    void Flush();

  signals:
    void typed(QChar ch);
    void doubleClicked();

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    void ScheduleFlush();
    bool terminalKeys_ = false;
    ViewLines* lines_ = nullptr;
    QTimer flushTimer_;
    CatchUpPacing pacing_;
};

}  // namespace pv
