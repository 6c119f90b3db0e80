#include "glyph_cache.h"

#include "views/char_width.h"
#include "views/receive_model.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

namespace pv {

void DrawBatch(QPainter& painter, const QRawFont& font, GlyphBatch& batch, const QColor& colour) {
    if (batch.indexes.isEmpty()) {
        return;
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(batch.indexes);
    run.setPositions(batch.positions);
    painter.setPen(colour);
    painter.drawGlyphRun(QPointF(0, 0), run);
    batch.indexes.clear();
    batch.positions.clear();
}

void GlyphCache::Load(const QFont& font) {
    font_ = font;
    fonts_.clear();
    others_.clear();
    const QFontMetricsF metrics(font_);
    column_ = metrics.horizontalAdvance(QLatin1Char('0'));
    rowHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    for (Glyph& g : latin_) {
        g = Glyph();
    }
}

namespace {

// The caret letter of a control picture (U+2400 to U+241F, and U+2421 for byte 127), or 0.
char16_t CaretLetter(char16_t u) {
    if (u >= 0x2400 && u < 0x2420) {
        return static_cast<char16_t>(u'@' + (u - 0x2400));
    }
    return u == 0x2421 ? u'?' : 0;
}

}  // namespace

QRect GlyphCache::MarkBox(const Glyph& g, int fixed, int top) const {
    const int width = std::max(1, static_cast<int>(std::lround(g.advance)) - 1);
    return QRect((fixed + 32) >> 6, top + 1, width, std::max(1, rowHeight_ - 1));
}

const GlyphCache::Glyph& GlyphCache::LoadGlyph(char32_t u) {
    Glyph* slot = nullptr;
    if (u < 256) {
        slot = &latin_[u];
    } else {
        auto it = others_.find(u);
        if (it != others_.end()) {
            return *it;
        }
        slot = &others_[u];
    }
    // The font that draws the character, fallbacks included, as text layout picks it.
    Glyph g;
    g.font = kNothingToDraw;
    const char16_t letter = u < 0x10000 ? CaretLetter(static_cast<char16_t>(u)) : 0;
    g.mark = letter != 0;
    const QString drawn = g.mark ? QString(QChar(letter)) : QString::fromUcs4(&u, 1);
    g.advance = QFontMetricsF(font_).horizontalAdvance(drawn);
    if (CharColumns(u) == 2) {
        // Two columns of the view's font, whatever the width of the font that has the glyph.
        g.shift = std::max(0.0, column_ - g.advance / 2);
        g.advance = 2 * column_;
    }
    QTextLayout layout(drawn, font_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A blank has nothing to draw: leaving it out saves a third of the hex view's glyphs.
    if (!runs.isEmpty() && !runs.front().glyphIndexes().isEmpty() &&
        !runs.front().rawFont().boundingRect(runs.front().glyphIndexes().front()).isEmpty()) {
        const QRawFont raw = runs.front().rawFont();
        auto found = std::find(fonts_.begin(), fonts_.end(), raw);
        if (found == fonts_.end()) {
            fonts_.push_back(raw);
            found = fonts_.end() - 1;
        }
        g.font = static_cast<int>(found - fonts_.begin());
        g.index = runs.front().glyphIndexes().front();
    }
    *slot = g;
    return *slot;
}

void GlyphCache::WarmUp() {
    // Glyphs are cached for each quarter pixel they may start at, so each one is drawn at all
    // four: a first paint of random bytes took 3 to 8 ms with only the whole-pixel ones
    // cached, a later one under 1 ms.
    QString all;
    for (int b = 0; b < 256; ++b) {
        if (b != 13) {
            all += ReceiveModel::TextCharFor(static_cast<uint8_t>(b));
        }
    }
    all += QStringLiteral("0123456789ABCDEF ");
    QImage image(8, 8, QImage::Format_RGB32);  // opaque, as a window is: the same glyph format
    QPainter painter(&image);
    std::vector<GlyphBatch> batches;
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (QChar ch : all) {
            const Glyph& g = GlyphFor(ch.unicode());
            if (g.font < 0) {
                continue;
            }
            batches.resize(fonts_.size());
            batches[g.font].indexes.append(g.index);
            batches[g.font].positions.append(QPointF(quarter / 4.0, ascent_));
        }
        for (size_t f = 0; f < batches.size(); ++f) {
            DrawBatch(painter, fonts_[f], batches[f], Qt::black);
        }
    }
}

}  // namespace pv
