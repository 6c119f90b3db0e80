#include "recv_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QPainter>
#include <QRegion>

#include "views/shown_lines.h"

namespace pv {

namespace {

constexpr char32_t kRightMark = 0x2714;  // ✔, heavy: it stands alone in a narrow column
constexpr char32_t kWrongMark = 0x2718;  // ✘

// 60 % of the way from paper to ink: the time before a line reads as less than its bytes.
QColor Quieter(const QColor& ink, const QColor& paper) {
    constexpr double kInk = 0.6;
    return QColor::fromRgbF(static_cast<float>(ink.redF() * kInk + paper.redF() * (1 - kInk)),
                            static_cast<float>(ink.greenF() * kInk + paper.greenF() * (1 - kInk)),
                            static_cast<float>(ink.blueF() * kInk + paper.blueF() * (1 - kInk)));
}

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

// Sent bytes in blue, dark or light as the paper asks, so a view reads as a conversation.
QColor SentColour(const QColor& paper) {
    return paper.lightnessF() < 0.5 ? QColor(0x79, 0xb8, 0xff) : QColor(0x1f, 0x5f, 0xbf);
}

}  // namespace

// The shapes tell the two apart as well, for whoever cannot see the colours.
QColor RecvPainter::MarkColour(LineMark mark, const QColor& paper) {
    const bool dark = paper.lightnessF() < 0.5;
    if (mark == LineMark::Right) {
        return dark ? QColor(0x6c, 0xd8, 0x7a) : QColor(0x1a, 0x7f, 0x37);
    }
    return dark ? QColor(0xff, 0x7b, 0x72) : QColor(0xc4, 0x1e, 0x1e);
}

void RecvPainter::SetFont(const QFont& font) {
    glyphs_.Load(font);
    tiles_.Clear();
    if (markColumn_ > 0) {
        SetMarkColumn(true);
    }
}

void RecvPainter::SetMarkColumn(bool on) {
    markColumn_ = 0;
    if (on) {
        const double widest =
            std::max(glyphs_.GlyphFor(kRightMark).advance, glyphs_.GlyphFor(kWrongMark).advance);
        markColumn_ = static_cast<int>(std::ceil(widest)) + kMargin;
    }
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

    const QColor colours[4][2] = {
        {pal.color(group, QPalette::Text), pal.color(group, QPalette::Base)},
        {pal.color(group, QPalette::HighlightedText), pal.color(group, QPalette::Highlight)},
        {Quieter(pal.color(group, QPalette::Text), pal.color(group, QPalette::Base)),
         pal.color(group, QPalette::Base)},
        {SentColour(pal.color(group, QPalette::Base)), pal.color(group, QPalette::Base)},
    };
    // One batch per font for plain, selected, time prefix and sent glyphs: a handful of draw calls
    // for the glyphs not copied, with no text layout at all. Drawn before a mark that is not
    // copied, so everything overlaps in the order of the text, copied or not.
    constexpr int kQuiet = 2;
    constexpr int kSent = 3;
    std::vector<GlyphBatch> batches[4];
    const auto drawBatches = [&] {
        for (int selected = 0; selected < 4; ++selected) {
            for (size_t f = 0; f < batches[selected].size(); ++f) {
                DrawBatch(painter, glyphs_.Font(static_cast<int>(f)), batches[selected][f],
                          colours[selected][0]);
            }
        }
    };
    // A glyph waits in the batch of `set` (plain, selected, quiet or sent) for the next
    // drawBatches.
    const auto queue = [&](int set, const GlyphCache::Glyph& g, double penX, int top) {
        std::vector<GlyphBatch>& b = batches[set];
        if (b.size() < glyphs_.FontCount()) {
            b.resize(glyphs_.FontCount());
        }
        b[g.font].indexes.append(g.index);
        b[g.font].positions.append(QPointF(penX, top + ascent));
    };
    const auto drawOne = [&](const GlyphCache::Glyph& g, double penX, int top, const QColor& ink) {
        GlyphBatch one;
        one.indexes.append(g.index);
        one.positions.append(QPointF(penX, top + ascent));
        DrawBatch(painter, glyphs_.Font(g.font), one, ink);
    };
    const int left = TextLeft();
    int y = kMargin;
    for (const ShownLines::Row& r : shown.RowsFrom(firstRow, rows)) {
        const QString& text = shown.LineText(r.line);
        const LineTag tag = shown.Tag(r.line);
        if (tag.mark != LineMark::None && r.begin == 0 && markColumn_ > 0) {
            const GlyphCache::Glyph& g =
                glyphs_.GlyphFor(tag.mark == LineMark::Right ? kRightMark : kWrongMark);
            if (g.font >= 0) {
                drawOne(g, kMargin + g.shift, y, MarkColour(tag.mark, colours[0][1]));
            }
        }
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
                painter.fillRect(QRectF(left + selFrom, y, selTo - selFrom, rowHeight),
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
                const double penX = left + x + g->shift;
                if (i < tag.prefix && !selected) {
                    queue(kQuiet, *g, penX, y);  // tiles hold the ink's colour, not the prefix's
                } else if (tag.sent && !selected && !g->mark) {
                    queue(kSent, *g, penX, y);
                } else if (copies && tiles_.CopyGlyph(ch, *g, penX, y, pixels, inkRight, budget)) {
                    // copied from its tile
                } else if (g->mark) {
                    drawBatches();
                    painter.fillRect(glyphs_.MarkBox(*g, static_cast<int>(penX * 64), y),
                                     colours[selected][0]);
                    drawOne(*g, penX, y, colours[selected][1]);
                } else {
                    queue(selected, *g, penX, y);
                }
            }
            x += w;
        }
        y += rowHeight;
    }
    drawBatches();
}

}  // namespace pv
