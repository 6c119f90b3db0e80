#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include "recv_painter.h"
#include "views/catch_up_pacing.h"
#include "views/shown_lines.h"
#include "views/view_lines.h"

namespace pv {

// A read-only receive view that reports double clicks and, when asked, every character
// typed into it (keys and input-method text) instead of inserting it. It shows the lines of
// the receive model: they change at once, and the view follows them at most 25 times a
// second. What it shows, wrapped into rows, and its selection are a ShownLines; a RecvPainter
// draws the rows in sight. Selection with the mouse, copy, select all and its context menu
// work as in a read-only text editor; positions count characters of toPlainText().
class RecvView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit RecvView(QWidget* parent = nullptr);

    // When on, typed characters are reported by typed() and Tab stays in the view; Ctrl+Tab
    // and Ctrl+Shift+Tab move the focus out of either kind of view.
    void SetTerminalKeys(bool on);

    // The lines this view shows from now on (none: nullptr); it reads them whenever events
    // run, so whoever owns them detaches the view before they go.
    void Show(ViewLines* lines);
    // Loads the fonts and glyphs of every character the view can show, ahead of the data.
    void WarmUp() { painter_.Glyphs().WarmUp(); }
    // Where in each frame this view catches up, in milliseconds.
    void SetFramePhase(int ms) { pacing_.SetPhase(ms); }
    // Brings what the view shows up to date now instead of at the next frame.
    void Flush();

    // What the view shows, '\n' between lines.
    QString toPlainText() const { return shown_.Text(); }
    // Lines shown, the one in progress included even when empty.
    int LineCount() const { return shown_.LineCount(); }

    // Off: every glyph is blended onto the view as it is drawn, as on a high-density screen,
    // instead of being copied from a tile where nothing else is drawn there; both look the same.
    void SetCopiesGlyphs(bool on) { painter_.SetCopiesGlyphs(on); }
    // When on, a column left of the text shows the frame mark of each line that has one.
    void SetMarkColumn(bool on);

    void SetSelection(int anchor, int position);
    // Where the mouse would put the end of a selection: the position last set or dragged to.
    int CursorPosition() const { return shown_.Position(); }
    int SelectionStart() const { return shown_.SelectionStart(); }
    int SelectionEnd() const { return shown_.SelectionEnd(); }
    QString SelectedText() const { return shown_.SelectedText(); }
    void copy() const;
    void selectAll();

  signals:
    void typed(QChar ch);
    void doubleClicked();
    // What the view shows has changed.
    void caughtUp();

  protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    friend class RecvViewAccessible;

    void ScheduleFlush();
    // A catch-up no later than the first frame `ms` from now.
    void WakeIn(int64_t ms);
    // The width rows wrap at, for the viewport as it is now.
    double RowWidth() const;
    // Wraps every line again for a new width or font, keeping the end in sight if it was.
    void Rewrap();
    // Whether the view shows the last row: it then follows new ones.
    bool AtEnd() const;
    void UpdateScrollRange(bool follow);
    int VisibleRows() const;
    int TextLength() const { return shown_.TextLength(); }
    int PositionAt(QPoint p) const;
    // Where a character is drawn in the viewport; empty when it is out of sight.
    QRect CharacterRect(int pos) const;
    void ScrollTo(int pos);
    // Extends the selection to the point the mouse was dragged to, scrolling past an edge.
    void DragTo(QPoint p);

    bool terminalKeys_ = false;
    ViewLines* lines_ = nullptr;
    QTimer flushTimer_;
    CatchUpPacing pacing_;

    ShownLines shown_;
    RecvPainter painter_;

    bool selecting_ = false;
    QTimer dragScroll_;
    QPoint dragPoint_;
};

}  // namespace pv
