#pragma once

#include <QPalette>

#include "glyph_cache.h"
#include "glyph_tiles.h"
#include "views/view_lines.h"

class QPainter;
class QRegion;

namespace pv {

class ShownLines;

// Draws the rows of a receive view in sight from glyphs looked up once, with no text layout,
// and copies each glyph's pixels from a tile where it can instead of blending it again.
class RecvPainter {
  public:
    // The blank around the text, as in a text editor.
    static constexpr int kMargin = 4;

    RecvPainter() : tiles_(glyphs_) {}
    RecvPainter(const RecvPainter&) = delete;
    RecvPainter& operator=(const RecvPainter&) = delete;

    GlyphCache& Glyphs() { return glyphs_; }
    const GlyphCache& Glyphs() const { return glyphs_; }
    void SetFont(const QFont& font);
    // Off: every glyph is blended as it is drawn, as on a high-density screen.
    void SetCopiesGlyphs(bool on) { copiesGlyphs_ = on; }
    // When on, a column left of the text holds each line's frame mark (a tick or a cross,
    // coloured too) beside its first row.
    void SetMarkColumn(bool on);
    bool HasMarkColumn() const { return markColumn_ > 0; }
    // The colour of a frame mark on `paper`: green or red that reads on it, light or dark.
    static QColor MarkColour(LineMark mark, const QColor& paper);
    // Where the text starts, from the left of the view.
    int TextLeft() const { return kMargin + markColumn_; }

    // Fills `area` with the paper and draws `rows` rows of `shown` from `firstRow` on,
    // selection included, in the palette's colours of `group`; `region` is what needs paint.
    void Paint(QPainter& painter, const QRegion& region, const QRect& area, const QPalette& pal,
               QPalette::ColorGroup group, const ShownLines& shown, int firstRow, int rows);

  private:
    // Draws the rows. Glyphs with nothing else drawn over their box are copied from tiles
    // into `pixels` when it has any; the others are blended by the painter.
    void PaintRows(QPainter& painter, const GlyphTiles::Pixels& pixels, const QPalette& pal,
                   QPalette::ColorGroup group, const ShownLines& shown, int firstRow, int rows);

    GlyphCache glyphs_;
    GlyphTiles tiles_;
    bool copiesGlyphs_ = true;
    int markColumn_ = 0;  // its width; 0 for none
};

}  // namespace pv
