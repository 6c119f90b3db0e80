#include "recv_painter.h"

#include <limits>
#include <vector>

#include <QPainter>
#include <QRegion>

#include "views/shown_lines.h"

namespace pv {

namespace {

// The character at i of a row ending at `end`, and its length: a character past U+FFFF is
// drawn once, from its two halves.
char32_t CharAt(const QString& text, int i, int end, int* units) {
    const QChar ch = text[i];
    if (ch.isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(ch, text[i + 1]);
    }
    *units = 1;
    return ch.unicode();
}

}  // namespace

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

    const QColor colours[2][2] = {
        {pal.color(group, QPalette::Text), pal.color(group, QPalette::Base)},
        {pal.color(group, QPalette::HighlightedText), pal.color(group, QPalette::Highlight)},
    };
    // One batch per font for plain and one for selected glyphs: a handful of draw calls for
    // the glyphs not copied, with no text layout at all. Drawn before a mark that is not
    // copied, so everything overlaps in the order of the text, copied or not.
    std::vector<GlyphBatch> batches[2];
    const auto drawBatches = [&] {
        for (int selected = 0; selected < 2; ++selected) {
            for (size_t f = 0; f < batches[selected].size(); ++f) {
                DrawBatch(painter, glyphs_.Font(static_cast<int>(f)), batches[selected][f],
                          colours[selected][0]);
            }
        }
    };
    int y = kMargin;
    for (const ShownLines::Row& r : shown.RowsFrom(firstRow, rows)) {
        const QString& text = shown.LineText(r.line);
        const int rowPos = r.lineOffset + r.begin;
        const bool anySelected =
            selStart != selEnd && selEnd > rowPos && selStart < rowPos + r.end - r.begin;
        if (anySelected) {
            // The selection's colour goes first, under the row's glyphs and marks.
            double x = 0;
            double selFrom = -1;
            double selTo = -1;
            for (int i = r.begin, units = 1; i < r.end; i += units) {
                const char32_t ch = CharAt(text, i, r.end, &units);
                const double w =
                    ch == U'\t' ? ShownLines::TabAdvance(x) : glyphs_.GlyphFor(ch).advance;
                const int pos = rowPos + (i - r.begin);
                if (pos >= selStart && pos < selEnd) {
                    if (selFrom < 0) {
                        selFrom = x;
                    }
                    selTo = x + w;
                }
                x += w;
            }
            if (selFrom >= 0) {
                painter.fillRect(QRectF(kMargin + selFrom, y, selTo - selFrom, rowHeight),
                                 colours[1][1]);
            }
        }
        // Copies would cover the selection's colour, so selected rows are drawn by blending.
        const bool copies = pixels.bits && !anySelected;
        int inkRight = std::numeric_limits<int>::min();  // of the glyphs drawn so far in this row
        double x = 0;
        for (int i = r.begin, units = 1; i < r.end; i += units) {
            const char32_t ch = CharAt(text, i, r.end, &units);
            const GlyphCache::Glyph* g = ch == U'\t' ? nullptr : &glyphs_.GlyphFor(ch);
            const double w = g ? g->advance : ShownLines::TabAdvance(x);
            if (g && g->font >= 0) {
                const int pos = rowPos + (i - r.begin);
                const int selected = pos >= selStart && pos < selEnd ? 1 : 0;
                const double penX = kMargin + x + g->shift;
                if (copies && tiles_.CopyGlyph(ch, *g, penX, y, pixels, inkRight, budget)) {
                    x += w;
                    continue;
                }
                if (g->mark) {
                    drawBatches();
                    painter.fillRect(glyphs_.MarkBox(*g, static_cast<int>(penX * 64), y),
                                     colours[selected][0]);
                    GlyphBatch one;
                    one.indexes.append(g->index);
                    one.positions.append(QPointF(penX, y + ascent));
                    DrawBatch(painter, glyphs_.Font(g->font), one, colours[selected][1]);
                } else {
                    std::vector<GlyphBatch>& b = batches[selected];
                    if (b.size() < glyphs_.FontCount()) {
                        b.resize(glyphs_.FontCount());
                    }
                    b[g->font].indexes.append(g->index);
                    b[g->font].positions.append(QPointF(penX, y + ascent));
                }
            }
            x += w;
        }
        y += rowHeight;
    }
    drawBatches();
}

}  // namespace pv
