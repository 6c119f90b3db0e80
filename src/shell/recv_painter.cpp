#include "recv_painter.h"

#include <limits>
#include <vector>

#include <QPainter>
#include <QRegion>

#include "views/shown_lines.h"

namespace pv {

void RecvPainter::SetFont(const QFont& font) {
    glyphs_.Load(font);
    tiles_.Clear();
}

void RecvPainter::Paint(QPainter& painter, const QRegion& region, const QRect& area,
                        const QPalette& pal, QPalette::ColorGroup group, const ShownLines& shown,
                        int firstRow, int rows) {
    const QBrush& paper = pal.brush(group, QPalette::Base);
    painter.fillRect(area, paper);
    const bool copies = copiesGlyphs_ && paper.style() == Qt::SolidPattern && paper.isOpaque();
    PaintRows(painter, copies ? GlyphTiles::PixelsOf(painter, region, area) : GlyphTiles::Pixels(),
              pal, group, shown, firstRow, rows);
}

void RecvPainter::PaintRows(QPainter& painter, const GlyphTiles::Pixels& pixels,
                            const QPalette& pal, QPalette::ColorGroup group,
                            const ShownLines& shown, int firstRow, int rows) {
    const int selStart = shown.SelectionStart();
    const int selEnd = shown.SelectionEnd();
    if (pixels.bits) {
        tiles_.SetColours(pal.color(group, QPalette::Text).rgba(),
                          pal.color(group, QPalette::Base).rgba());
    }
    // The tiles of a character take 0.2 to 0.5 ms to build: a paint builds a few and blends
    // the others meanwhile, so it never holds up the poll for long.
    GlyphTiles::BuildBudget budget;
    const int rowHeight = glyphs_.RowHeight();
    const int ascent = glyphs_.Ascent();

    // One batch per font for plain and one for selected glyphs: a handful of draw calls for
    // the glyphs not copied, with no text layout at all.
    std::vector<GlyphBatch> batches[2];
    int y = kMargin;
    for (const ShownLines::Row& r : shown.RowsFrom(firstRow, rows)) {
        const QString& text = shown.LineText(r.line);
        const int rowPos = r.lineOffset + r.begin;
        // Copies would cover the selection's colour, so selected rows are drawn by blending.
        const bool copies = pixels.bits && (selStart == selEnd || selEnd <= rowPos ||
                                            selStart >= rowPos + r.end - r.begin);
        int inkRight = std::numeric_limits<int>::min();  // of the glyphs drawn so far in this row
        double x = 0;
        double selFrom = -1;
        double selTo = -1;
        for (int i = r.begin; i < r.end; ++i) {
            const QChar ch = text[i];
            const GlyphCache::Glyph* g = ch == QLatin1Char('\t') ? nullptr : &glyphs_.GlyphFor(ch);
            const double w = g ? g->advance : ShownLines::TabAdvance(x);
            const int pos = rowPos + (i - r.begin);
            const bool selected = pos >= selStart && pos < selEnd;
            if (selected) {
                if (selFrom < 0) {
                    selFrom = x;
                }
                selTo = x + w;
            }
            if (g && g->font >= 0) {
                const double penX = kMargin + x;
                if (!copies || !tiles_.CopyGlyph(ch, *g, penX, y, pixels, inkRight, budget)) {
                    std::vector<GlyphBatch>& b = batches[selected ? 1 : 0];
                    if (b.size() < glyphs_.FontCount()) {
                        b.resize(glyphs_.FontCount());
                    }
                    b[g->font].indexes.append(g->index);
                    b[g->font].positions.append(QPointF(penX, y + ascent));
                }
            }
            x += w;
        }
        if (selFrom >= 0) {
            painter.fillRect(QRectF(kMargin + selFrom, y, selTo - selFrom, rowHeight),
                             pal.color(group, QPalette::Highlight));
        }
        y += rowHeight;
    }
    for (size_t f = 0; f < batches[0].size(); ++f) {
        DrawBatch(painter, glyphs_.Font(static_cast<int>(f)), batches[0][f],
                  pal.color(group, QPalette::Text));
    }
    for (size_t f = 0; f < batches[1].size(); ++f) {
        DrawBatch(painter, glyphs_.Font(static_cast<int>(f)), batches[1][f],
                  pal.color(group, QPalette::HighlightedText));
    }
}

}  // namespace pv
