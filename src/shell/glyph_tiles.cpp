#include "glyph_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

namespace pv {

namespace {

// Rows of a tile N pixels wide: a copy of a known size is a few moves, not a call.
template <int N>
void CopyRows(uchar* to, qsizetype stride, const QRgb* from, int rows) {
    for (int row = 0; row < rows; ++row, to += stride, from += N) {
        std::memcpy(to, from, N * sizeof(QRgb));
    }
}

using RowCopy = void (*)(uchar*, qsizetype, const QRgb*, int);

template <int... N>
constexpr std::array<RowCopy, sizeof...(N)> RowCopies(std::integer_sequence<int, N...>) {
    return {&CopyRows<N + 1>...};
}

// For tiles 1 to 16 pixels wide, as glyphs of a text view's size are.
constexpr std::array<RowCopy, 16> kRowCopies = RowCopies(std::make_integer_sequence<int, 16>{});

}  // namespace

GlyphTiles::Pixels GlyphTiles::PixelsOf(QPainter& painter, const QRegion& region,
                                        const QRect& viewport) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || engine->type() != QPaintEngine::Raster ||
        device->devType() != QInternal::Image || region.rectCount() != 1) {
        return Pixels();
    }
    const QImage& image = *static_cast<QImage*>(device);
    const QTransform& transform = painter.deviceTransform();
    const QPoint shift(qRound(transform.dx()), qRound(transform.dy()));
    if (image.devicePixelRatio() != 1.0 ||
        (image.format() != QImage::Format_RGB32 &&
         image.format() != QImage::Format_ARGB32_Premultiplied &&
         image.format() != QImage::Format_ARGB32) ||
        transform.type() > QTransform::TxTranslate || QPointF(shift) != transform.map(QPointF())) {
        return Pixels();
    }
    QRect clip =
        region.boundingRect() & viewport & QRect(-shift, image.size());  // in the viewport's pixels
    for (const QRegion& more : {engine->systemClip().translated(-shift),
                                painter.hasClipping() ? painter.clipRegion() : QRegion()}) {
        if (more.rectCount() > 1) {
            return Pixels();
        }
        if (!more.isEmpty()) {
            clip &= more.boundingRect();
        }
    }
    Pixels pixels;
    // The painter writes to the same memory as it draws, so the tiles go there too, between
    // its own calls. QImage::bits() would copy the image when it is shared, behind the
    // painter's back. Painting into an image of the view's own and drawing that instead would
    // need no cast, but costs a copy of the whole view at every paint, about as much as
    // filling its paper, which took 7 to 10 % of the window's time at 921,600 baud.
    pixels.bits =
        const_cast<uchar*>(image.constBits()) + shift.y() * image.bytesPerLine() + shift.x() * 4;
    pixels.stride = image.bytesPerLine();
    pixels.clip = clip;
    return pixels;
}

void GlyphTiles::SetColours(QRgb ink, QRgb paper) {
    if (ink != ink_ || paper != paper_) {
        ink_ = ink;
        paper_ = paper;
        Clear();
    }
}

void GlyphTiles::Clear() {
    for (CharTiles& t : latin_) {
        t = CharTiles();
    }
    others_.clear();
}

void GlyphTiles::CopyTile(const Tile& t, const Pixels& pixels, int left, int top) {
    const QRect& clip = pixels.clip;
    if (left >= clip.left() && top >= clip.top() && left + t.width <= clip.right() + 1 &&
        top + t.height <= clip.bottom() + 1 && t.width >= 1 && t.width <= 16) {
        kRowCopies[t.width - 1](pixels.bits + top * pixels.stride + left * sizeof(QRgb),
                                pixels.stride, t.pixels.data(), t.height);
        return;
    }
    // At an edge of the paint: only what is inside it.
    const int from = std::max(left, clip.left());
    const int to = std::min(left + t.width, clip.right() + 1);
    const int bottom = std::min(top + t.height, clip.bottom() + 1);
    for (int line = std::max(top, clip.top()); line < bottom && from < to; ++line) {
        std::memcpy(reinterpret_cast<QRgb*>(pixels.bits + line * pixels.stride) + from,
                    t.pixels.data() + (line - top) * t.width + (from - left),
                    static_cast<size_t>(to - from) * sizeof(QRgb));
    }
}

bool GlyphTiles::CopyGlyph(char32_t ch, const GlyphCache::Glyph& g, double penX, int y,
                           const Pixels& pixels, int& inkRight, BuildBudget& budget) {
    // Where the painter puts it: a whole pixel and 64ths of one.
    const int fixed = static_cast<int>(penX * 64);
    const Tile* t = TileFor(ch, g, fixed & 63, budget);
    if (!t || t->width < 0) {
        inkRight = std::numeric_limits<int>::max();  // ink unknown: the rest of the row blends
        return false;
    }
    const int left = (fixed >> 6) + t->left;
    const int top = y + glyphs_.Ascent() + t->top;
    // Only a box of its own: no ink of this row's glyphs before it, and none of the rows above
    // or below, which are drawn apart. A glyph blended instead keeps the ones it overlaps
    // blended too, in the painter's order.
    const bool own = left >= inkRight && top >= y && top + t->height <= y + glyphs_.RowHeight();
    inkRight = std::max(inkRight, left + t->width);
    if (own) {
        CopyTile(*t, pixels, left, top);
    }
    return own;
}

bool GlyphTiles::BuildBudget::Take() {
    if (!spent_.isValid()) {
        spent_.start();
        return true;
    }
    over_ = over_ || spent_.nsecsElapsed() >= 500000;
    return !over_;
}

const GlyphTiles::CharTiles* GlyphTiles::LoadTiles(char32_t u, const GlyphCache::Glyph& g,
                                                   BuildBudget& budget) {
    // A built one below 256 never gets here.
    if (u >= 256) {
        auto it = others_.find(u);
        if (it != others_.end()) {
            return &*it;  // only built characters are ever added
        }
    }
    if (!budget.Take()) {
        return nullptr;
    }
    CharTiles* t = u < 256 ? &latin_[u] : &others_[u];
    // The glyph alone on the paper at each offset, drawn as the view draws it, side by side
    // with room for ink that reaches past its cell; each tile keeps the box its ink changed.
    // Ink that reaches the edge of that room, or the row above or below, is never copied.
    const int rowHeight = glyphs_.RowHeight();
    const int ascent = glyphs_.Ascent();
    const int pad = rowHeight / 2;
    const int cell = static_cast<int>(std::ceil(g.advance)) + 2 * pad;
    QImage image(cell * 64, rowHeight + 2 * pad, QImage::Format_RGB32);
    image.fill(paper_);
    {
        QPainter painter(&image);
        GlyphBatch batch;
        for (int offset = 0; offset < 64; ++offset) {
            if (g.mark) {
                painter.fillRect(glyphs_.MarkBox(g, (offset * cell + pad) * 64 + offset, pad),
                                 QColor::fromRgba(ink_));
            }
            batch.indexes.append(g.index);
            batch.positions.append(QPointF(offset * cell + pad + offset / 64.0, pad + ascent));
        }
        DrawBatch(painter, glyphs_.Font(g.font), batch, QColor::fromRgba(g.mark ? paper_ : ink_));
    }
    for (int offset = 0; offset < 64; ++offset) {
        const int x0 = offset * cell;
        int left = cell;
        int right = 0;
        int top = image.height();
        int bottom = 0;
        for (int row = 0; row < image.height(); ++row) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(row)) + x0;
            for (int col = 0; col < cell; ++col) {
                if (line[col] != paper_) {
                    left = std::min(left, col);
                    right = std::max(right, col + 1);
                    top = std::min(top, row);
                    bottom = std::max(bottom, row + 1);
                }
            }
        }
        Tile tile;
        if (left == 0 || right == cell) {
            tile.width = -1;  // ink up to the edge may go on past it: blended instead
        } else if (right > left) {
            tile.left = left - pad;
            tile.top = top - pad - ascent;
            tile.width = right - left;
            tile.height = bottom - top;
            tile.pixels.reserve(static_cast<size_t>(tile.width) * static_cast<size_t>(tile.height));
            for (int row = top; row < bottom; ++row) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(row)) + x0;
                tile.pixels.insert(tile.pixels.end(), line + left, line + right);
            }
        }
        const auto same = [&tile](const Tile& other) {
            return other.left == tile.left && other.top == tile.top && other.width == tile.width &&
                   other.pixels == tile.pixels;
        };
        auto found = std::find_if(t->tiles.begin(), t->tiles.end(), same);
        if (found == t->tiles.end()) {
            t->tiles.push_back(std::move(tile));
            found = t->tiles.end() - 1;
        }
        t->tileAt[offset] = static_cast<quint8>(found - t->tiles.begin());
    }
    return t;
}

}  // namespace pv
