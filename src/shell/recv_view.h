#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QTimer>

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "views/catch_up_pacing.h"
#include "views/view_lines.h"

namespace pv {

// A read-only receive view that reports double clicks and, when asked, every character
// typed into it (keys and input-method text) instead of inserting it. It paints the lines of
// the receive model: they change at once, and the view follows them at most 25 times a
// second. It wraps lines itself and draws only the rows in sight from glyphs looked up once,
// because a text document laid out and shaped every received line again at each catch-up,
// and copies each glyph's pixels from a tile where it can instead of blending it again.
// Selection with the mouse, copy, select all and its context menu work as in a read-only
// text editor; positions count characters of toPlainText().
class RecvView : public QAbstractScrollArea {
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
    // Where in each frame this view catches up, in milliseconds.
    void SetFramePhase(int ms) { pacing_.SetPhase(ms); }
    // Brings what the view shows up to date now instead of at the next frame.
    void Flush();

    // What the view shows, '\n' between lines.
    QString toPlainText() const;
    // Lines shown, the one in progress included even when empty.
    int LineCount() const { return static_cast<int>(shown_.size()); }

    // Off: every glyph is blended onto the view as it is drawn, as on a high-density screen,
    // instead of being copied from a tile where nothing else is drawn there; both look the same.
    void SetCopiesGlyphs(bool on) { copiesGlyphs_ = on; }

    void SetSelection(int anchor, int position);
    // Where the mouse would put the end of a selection: the position last set or dragged to.
    int CursorPosition() const { return position_; }
    int SelectionStart() const { return std::min(anchor_, position_); }
    int SelectionEnd() const { return std::max(anchor_, position_); }
    QString SelectedText() const;
    void copy() const;
    void selectAll();

  signals:
    void typed(QChar ch);
    void doubleClicked();
    // What the view shows has changed.
    void caughtUp();

  protected:
    bool event(QEvent* e) override;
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
    static constexpr int kNotLoaded = -1;
    static constexpr int kNothingToDraw = -2;
    struct Glyph {
        int font = kNotLoaded;  // index into fonts_, or one of the two above
        quint32 index = 0;
        double advance = 0;
    };
    struct Line {
        QString text;
        std::vector<int> rowStarts{0};
    };
    // A glyph as drawn on the view's paper: the pixels of its ink's bounding box, ready to be
    // copied instead of blended glyph by glyph.
    struct Tile {
        int left = 0;   // of the box, from the whole pixel the pen is in
        int top = 0;    // of the box, from the baseline
        int width = 0;  // -1: the glyph is never copied
        int height = 0;
        std::vector<QRgb> pixels;
    };
    // A character's glyph at each of the 64 offsets within a pixel a pen can have; offsets
    // the painter draws alike share a tile. No tiles: not built yet.
    struct GlyphTiles {
        std::array<quint8, 64> tileAt{};
        std::vector<Tile> tiles;
    };
    // A row in sight: its line and where it starts and ends in the line.
    struct RowRef {
        int line;
        int begin;
        int end;
        int lineOffset;  // position of the line's first character
    };

    void ScheduleFlush();
    void Apply(const ViewLines::Commit& commit);
    void Wrap(Line& line) const;
    // Wraps every line again for a new width or font, keeping the end in sight if it was.
    void Rewrap();
    void CountRows();
    // Whether the view shows the last row: it then follows new ones.
    bool AtEnd() const;
    void UpdateScrollRange(bool follow);
    void LoadGlyphs();
    // Looked up once per character and font, then read for every character drawn.
    const Glyph& GlyphFor(QChar ch) const {
        const char16_t u = ch.unicode();
        return u < 256 && latin_[u].font != kNotLoaded ? latin_[u] : LoadGlyph(ch);
    }
    const Glyph& LoadGlyph(QChar ch) const;
    double Advance(QChar ch, double x) const;
    // The pixels a paint may write to directly: the painter's own image, from the viewport's
    // origin, and where the paint is clipped to, in the viewport's pixels.
    struct Pixels {
        uchar* bits = nullptr;  // none: every glyph is drawn by the painter
        qsizetype stride = 0;
        QRect clip;
    };
    Pixels PixelsOf(QPainter& painter, const QRegion& region) const;
    // Draws the rows in sight. Glyphs with nothing else drawn over their box are copied from
    // tiles into `pixels` when it has any; the others are blended by the painter.
    void PaintRows(QPainter& painter, const Pixels& pixels);
    QPalette::ColorGroup ColorGroup() const;
    // How long one paint may spend building tiles: the first build always goes ahead, so
    // a slow machine still makes progress, and later ones only within half a millisecond.
    class BuildBudget {
      public:
        bool Take();

      private:
        QElapsedTimer spent_;
        bool over_ = false;
    };
    // The tile, or null when it is not built yet and this paint may build no more.
    const Tile* TileFor(QChar ch, const Glyph& g, int offset, BuildBudget& budget) {
        const char16_t u = ch.unicode();
        const GlyphTiles* t =
            u < 256 && !latinTiles_[u].tiles.empty() ? &latinTiles_[u] : LoadTiles(ch, g, budget);
        return t ? &t->tiles[t->tileAt[offset]] : nullptr;
    }
    // Builds a character's tiles, or finds those of one above 256.
    const GlyphTiles* LoadTiles(QChar ch, const Glyph& g, BuildBudget& budget);
    void ClearTiles();
    // Copies the glyph's tile for a pen at penX on the row at y when its box is its own, and
    // says whether it did; inkRight is how far the ink of the row's glyphs reaches so far.
    bool CopyGlyph(QChar ch, const Glyph& g, double penX, int y, const Pixels& pixels,
                   int& inkRight, BuildBudget& budget);
    static void CopyTile(const Tile& t, const Pixels& pixels, int left, int top);
    int VisibleRows() const;
    std::vector<RowRef> RowsFrom(int firstRow, int count) const;
    int PositionAt(QPoint p) const;
    // A character's place, relative to the first row: its row, and its left and width.
    struct Spot {
        int row;
        double x;
        double width;
    };
    Spot SpotOf(int pos) const;
    // Where a character is drawn in the viewport; empty when it is out of sight.
    QRect CharacterRect(int pos) const;
    void ScrollTo(int pos);
    int TextLength() const;
    void SelectWordAt(int pos);
    // Extends the selection to the point the mouse was dragged to, scrolling past an edge.
    void DragTo(QPoint p);

    bool terminalKeys_ = false;
    ViewLines* lines_ = nullptr;
    QTimer flushTimer_;
    CatchUpPacing pacing_;

    std::deque<Line> shown_{Line{}};
    int rows_ = 1;  // rows of all shown lines

    mutable std::vector<QRawFont> fonts_;
    mutable std::array<Glyph, 256> latin_{};
    mutable QHash<char16_t, Glyph> others_;
    int rowHeight_ = 1;
    int ascent_ = 0;

    bool copiesGlyphs_ = true;
    std::array<GlyphTiles, 256> latinTiles_;
    QHash<char16_t, GlyphTiles> otherTiles_;
    QRgb tileInk_ = 0;  // the colours the tiles were drawn in
    QRgb tilePaper_ = 0;

    int anchor_ = 0;
    int position_ = 0;
    bool selecting_ = false;
    QTimer dragScroll_;
    QPoint dragPoint_;
};

}  // namespace pv
