#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRect>

#include <array>
#include <vector>

class QColor;
class QPainter;

namespace pv {

// The glyph of every character a receive view draws, looked up once per character and font
// (fallback fonts included, as text layout picks them) and then read for every character
// drawn, so a paint needs no text layout at all.
class GlyphCache {
  public:
    static constexpr int kNotLoaded = -1;
    static constexpr int kNothingToDraw = -2;
    struct Glyph {
        int font = kNotLoaded;  // index into the fonts, or one of the two above
        quint32 index = 0;
        double advance = 0;
        // A control byte's picture: the glyph is the byte's caret letter (^A for 01), drawn in
        // the paper's colour on a box in the ink's, since the font's own pictures of control
        // characters are specks at a text view's size.
        bool mark = false;
        // Where the glyph is drawn from the pen: a wide character's glyph is centred in its two
        // columns.
        double shift = 0;
    };
    // The box a mark's letter is drawn on, for a pen at a whole pixel and 64ths of one
    // (`fixed`) on the row whose top is `top`: a pixel short of the next cell and of the row
    // above (the blank over capitals), so marks side by side stay apart and an underscore
    // stays on it.
    QRect MarkBox(const Glyph& g, int fixed, int top) const;

    // Forgets every glyph: they are looked up in `font` from now on.
    void Load(const QFont& font);
    // A character's glyph; a character past U+FFFF is looked up by its whole value.
    const Glyph& GlyphFor(char32_t ch) {
        return ch < 256 && latin_[ch].font != kNotLoaded ? latin_[ch] : LoadGlyph(ch);
    }
    const QRawFont& Font(int index) const { return fonts_[static_cast<size_t>(index)]; }
    size_t FontCount() const { return fonts_.size(); }
    int RowHeight() const { return rowHeight_; }
    int Ascent() const { return ascent_; }

    // Loads the fonts and glyphs of every character the text view can show and draws each,
    // off screen: loading fallback fonts and rendering glyphs the first time takes long enough
    // to hold up the poll.
    void WarmUp();

  private:
    const Glyph& LoadGlyph(char32_t ch);

    QFont font_;
    std::vector<QRawFont> fonts_;
    std::array<Glyph, 256> latin_{};
    QHash<char32_t, Glyph> others_;
    double column_ = 1;  // the width of a narrow character of the font
    int rowHeight_ = 1;
    int ascent_ = 0;
};

// Glyphs of one font and one colour, drawn with one call.
struct GlyphBatch {
    QList<quint32> indexes;
    QList<QPointF> positions;
};

// Draws the batch and empties it.
void DrawBatch(QPainter& painter, const QRawFont& font, GlyphBatch& batch, const QColor& colour);

}  // namespace pv
