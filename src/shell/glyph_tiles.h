#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QRect>
#include <QRgb>

#include <array>
#include <vector>

#include "glyph_cache.h"

class QPainter;
class QRegion;

namespace pv {

// Copies a drawn glyph's pixels instead of blending it again: each character's glyph is drawn
// once on the view's paper at each of the 64 offsets within a pixel a pen can have, and a
// paint copies the pixels of its ink's box straight into the image the painter draws on.
class GlyphTiles {
  public:
    explicit GlyphTiles(GlyphCache& glyphs) : glyphs_(glyphs) {}

    // The pixels a paint may write to directly: the painter's own image, from the viewport's
    // origin, and where the paint is clipped to, in the viewport's pixels.
    struct Pixels {
        uchar* bits = nullptr;  // none: every glyph is drawn by the painter
        qsizetype stride = 0;
        QRect clip;
    };
    // The painter's pixels where it draws straight into an image, one device pixel per pixel
    // and shifted by whole pixels, and the paint is clipped to one rectangle; none elsewhere.
    static Pixels PixelsOf(QPainter& painter, const QRegion& region, const QRect& viewport);

    // The colours glyphs are drawn in from now on: tiles of others are dropped.
    void SetColours(QRgb ink, QRgb paper);
    // Drops every tile, as when the glyphs change.
    void Clear();

    // How long one paint may spend building tiles: the first build always goes ahead, so
    // a slow machine still makes progress, and later ones only within half a millisecond.
    class BuildBudget {
      public:
        bool Take();

      private:
        QElapsedTimer spent_;
        bool over_ = false;
    };

    // Copies the glyph's tile for a pen at penX on the row at y when its box is its own, and
    // says whether it did; inkRight is how far the ink of the row's glyphs reaches so far.
    // Rows are the glyph cache's row height apart.
    bool CopyGlyph(char32_t ch, const GlyphCache::Glyph& g, double penX, int y,
                   const Pixels& pixels, int& inkRight, BuildBudget& budget);

  private:
    // A glyph as drawn on the view's paper: the pixels of its ink's bounding box.
    struct Tile {
        int left = 0;   // of the box, from the whole pixel the pen is in
        int top = 0;    // of the box, from the baseline
        int width = 0;  // -1: the glyph is never copied
        int height = 0;
        std::vector<QRgb> pixels;
    };
    // A character's glyph at each of the 64 offsets; offsets the painter draws alike share a
    // tile. No tiles: not built yet.
    struct CharTiles {
        std::array<quint8, 64> tileAt{};
        std::vector<Tile> tiles;
    };
    // The tile, or null when it is not built yet and this paint may build no more.
    const Tile* TileFor(char32_t ch, const GlyphCache::Glyph& g, int offset, BuildBudget& budget) {
        const CharTiles* t =
            ch < 256 && !latin_[ch].tiles.empty() ? &latin_[ch] : LoadTiles(ch, g, budget);
        return t ? &t->tiles[t->tileAt[offset]] : nullptr;
    }
    // Builds a character's tiles, or finds those of one above 256.
    const CharTiles* LoadTiles(char32_t ch, const GlyphCache::Glyph& g, BuildBudget& budget);
    static void CopyTile(const Tile& t, const Pixels& pixels, int left, int top);

    GlyphCache& glyphs_;
    std::array<CharTiles, 256> latin_;
    QHash<char32_t, CharTiles> others_;
    QRgb ink_ = 0;  // the colours the tiles were drawn in
    QRgb paper_ = 0;
};

}  // namespace pv
