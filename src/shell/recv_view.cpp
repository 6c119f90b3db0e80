#include "recv_view.h"

#include "views/receive_model.h"
#include "views/row_wrap.h"
#include "views/typed_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextLayout>

namespace pv {

namespace {

// The blank around the text and the distance between tab stops, as in a text editor.
constexpr int kMargin = 4;
constexpr double kTabStop = 80;

qint64 FrameClockMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return clock.elapsed();
}

bool IsWordChar(QChar ch) {
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

// Glyphs of one font and one colour, drawn with one call.
struct GlyphBatch {
    QList<quint32> indexes;
    QList<QPointF> positions;
};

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

void RecvView::CopyTile(const Tile& t, const Pixels& pixels, int left, int top) {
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

namespace {

// Repaints only when it looks different: a catch-up moves the range by a row or two, which
// seldom moves the slider by a whole pixel, and a paint of the bar took 0.2 ms, close to half
// of what painting a view's text took.
class QuietScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange change) override {
        if (Look() != painted_) {
            QScrollBar::sliderChange(change);
        }
    }
    void paintEvent(QPaintEvent* e) override {
        painted_ = Look();
        QScrollBar::paintEvent(e);
    }

  private:
    // The slider, and whether the arrows at either end are live.
    using LookState = std::tuple<QRect, bool, bool>;
    LookState Look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, this);
        return {slider, value() > minimum(), value() < maximum()};
    }
    LookState painted_;
};

}  // namespace

// What a screen reader reads of a receive view: its text, read-only, with the selection and
// character places a read-only text editor offers.
class RecvViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit RecvViewAccessible(RecvView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    static QAccessibleInterface* Factory(const QString& key, QObject* object) {
        if (key == QLatin1String(RecvView::staticMetaObject.className())) {
            return new RecvViewAccessible(static_cast<RecvView*>(object));
        }
        return nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? View()->toPlainText() : QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override {
        const bool any = index == 0 && selectionCount() == 1;
        *start = any ? View()->SelectionStart() : 0;
        *end = any ? View()->SelectionEnd() : 0;
    }
    int selectionCount() const override {
        return View()->SelectionEnd() > View()->SelectionStart() ? 1 : 0;
    }
    void addSelection(int start, int end) override { View()->SetSelection(start, end); }
    void removeSelection(int) override {
        View()->SetSelection(View()->CursorPosition(), View()->CursorPosition());
    }
    void setSelection(int, int start, int end) override { View()->SetSelection(start, end); }
    int cursorPosition() const override { return View()->CursorPosition(); }
    void setCursorPosition(int position) override { View()->SetSelection(position, position); }
    QString text(int start, int end) const override {
        return View()->toPlainText().mid(start, end - start);
    }
    int characterCount() const override { return View()->TextLength(); }
    QRect characterRect(int offset) const override {
        const QRect r = View()->CharacterRect(offset);
        return r.isEmpty() ? r : QRect(View()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint p = View()->viewport()->mapFromGlobal(point);
        return View()->viewport()->rect().contains(p) ? View()->PositionAt(p) : -1;
    }
    void scrollToSubstring(int start, int) override { View()->ScrollTo(start); }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QString();
    }

  private:
    RecvView* View() const { return static_cast<RecvView*>(widget()); }
};

RecvView::RecvView(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(&RecvViewAccessible::Factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers it all
    // An opaque scroll bar repaints alone, not with the group box frame behind it.
    verticalScrollBar()->setAutoFillBackground(true);
    LoadGlyphs();

    // Painting text costs up to a millisecond while data may arrive every millisecond: the
    // view catches up with the lines at most 25 times a second.
    flushTimer_.setSingleShot(true);
    flushTimer_.setTimerType(Qt::PreciseTimer);
    connect(&flushTimer_, &QTimer::timeout, this, &RecvView::Flush);

    dragScroll_.setInterval(50);
    connect(&dragScroll_, &QTimer::timeout, this, [this] {
        if (selecting_) {
            DragTo(dragPoint_);
        } else {
            dragScroll_.stop();
        }
    });
}

void RecvView::LoadGlyphs() {
    fonts_.clear();
    others_.clear();
    const QFontMetricsF metrics(font());
    rowHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    for (int c = 0; c < 256; ++c) {
        latin_[c].index = 0;
        latin_[c].font = kNotLoaded;
    }
    ClearTiles();
}

void RecvView::ClearTiles() {
    for (GlyphTiles& t : latinTiles_) {
        t = GlyphTiles();
    }
    otherTiles_.clear();
}

const RecvView::Glyph& RecvView::LoadGlyph(QChar ch) const {
    const char16_t u = ch.unicode();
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
    g.advance = QFontMetricsF(font()).horizontalAdvance(ch);
    QTextLayout layout(QString(ch), font());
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

double RecvView::Advance(QChar ch, double x) const {
    if (ch == QLatin1Char('\t')) {
        return (std::floor(x / kTabStop) + 1) * kTabStop - x;
    }
    return GlyphFor(ch).advance;
}

void RecvView::WarmUp() {
    // Draw every character the view can show, off screen: loading fallback fonts and rendering
    // glyphs the first time takes long enough to hold up the poll. Glyphs are cached for each
    // quarter pixel they may start at, so each one is drawn at all four: a first paint of random
    // bytes took 3 to 8 ms with only the whole-pixel ones cached, a later one under 1 ms.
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
            const Glyph& g = GlyphFor(ch);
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

void RecvView::SetTerminalKeys(bool on) {
    terminalKeys_ = on;
    // A terminal view must take the text of input methods.
    setAttribute(Qt::WA_InputMethodEnabled, on);
}

void RecvView::Show(ViewLines* lines) {
    if (lines_) {
        lines_->SetChangeHook(nullptr);
    }
    lines_ = lines;
    if (lines_) {
        lines_->SetChangeHook([this](bool now) {
            if (now) {
                Flush();
            } else {
                ScheduleFlush();
            }
        });
        ScheduleFlush();
    }
}

void RecvView::ScheduleFlush() {
    if (!flushTimer_.isActive()) {
        flushTimer_.start(static_cast<int>(pacing_.DelayMs(FrameClockMs())));
    }
}

void RecvView::Flush() {
    flushTimer_.stop();
    if (!lines_ || !lines_->Pending()) {
        return;
    }
    const bool follow = AtEnd();  // unless the user scrolled up to read
    Apply(lines_->TakeCommit());
    UpdateScrollRange(follow);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
    emit caughtUp();
}

void RecvView::Apply(const ViewLines::Commit& commit) {
    int removedChars = 0;
    if (commit.removeAll) {
        shown_.assign(1, Line{});
        anchor_ = position_ = 0;
    }
    // The text goes on from the end of the last line; '\n' starts a new one.
    bool first = true;
    for (QStringView piece : QStringView(commit.append).split(QLatin1Char('\n'))) {
        if (first) {
            first = false;
            if (piece.isEmpty()) {
                continue;
            }
            shown_.back().text += piece;
        } else {
            shown_.emplace_back();
            shown_.back().text = piece.toString();
        }
        Wrap(shown_.back());
    }
    for (int n = commit.removeFirstLines; n > 0 && shown_.size() > 1; --n) {
        removedChars += static_cast<int>(shown_.front().text.size()) + 1;
        shown_.pop_front();
    }
    CountRows();
    // The selection stays on the characters it held while they are in the view.
    const int length = TextLength();
    anchor_ = std::clamp(anchor_ - removedChars, 0, length);
    position_ = std::clamp(position_ - removedChars, 0, length);
}

void RecvView::Wrap(Line& line) const {
    const double width = std::max(1, viewport()->width() - 2 * kMargin);
    WrapRows(
        line.text, width, [this](QChar ch, double x) { return Advance(ch, x); }, line.rowStarts);
}

void RecvView::Rewrap() {
    const bool follow = AtEnd();
    for (Line& line : shown_) {
        Wrap(line);
    }
    CountRows();
    UpdateScrollRange(follow);
}

void RecvView::CountRows() {
    rows_ = 0;
    for (const Line& line : shown_) {
        rows_ += static_cast<int>(line.rowStarts.size());
    }
}

bool RecvView::AtEnd() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

int RecvView::VisibleRows() const {
    return std::max(1, (viewport()->height() - kMargin) / rowHeight_);
}

void RecvView::UpdateScrollRange(bool follow) {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    bar->setRange(0, std::max(0, rows_ - visible));
    bar->setPageStep(visible);
    if (follow) {
        bar->setValue(bar->maximum());
    }
}

std::vector<RecvView::RowRef> RecvView::RowsFrom(int firstRow, int count) const {
    std::vector<RowRef> rows;
    int row = 0;
    int offset = 0;
    for (size_t i = 0; i < shown_.size() && static_cast<int>(rows.size()) < count; ++i) {
        const Line& line = shown_[i];
        const int n = static_cast<int>(line.rowStarts.size());
        if (row + n > firstRow) {
            for (int k = std::max(0, firstRow - row); k < n; ++k) {
                const int end =
                    k + 1 < n ? line.rowStarts[k + 1] : static_cast<int>(line.text.size());
                rows.push_back({static_cast<int>(i), line.rowStarts[k], end, offset});
                if (static_cast<int>(rows.size()) == count) {
                    break;
                }
            }
        }
        row += n;
        offset += static_cast<int>(line.text.size()) + 1;
    }
    return rows;
}

void RecvView::paintEvent(QPaintEvent* e) {
    QPainter painter(viewport());
    const QBrush& paper = palette().brush(ColorGroup(), QPalette::Base);
    painter.fillRect(viewport()->rect(), paper);
    PaintRows(painter, paper.style() == Qt::SolidPattern && paper.isOpaque()
                           ? PixelsOf(painter, e->region())
                           : Pixels());
}

RecvView::Pixels RecvView::PixelsOf(QPainter& painter, const QRegion& region) const {
    // Only where the painter draws straight into an image, one device pixel per pixel and
    // shifted by whole pixels, and the paint is clipped to one rectangle.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!copiesGlyphs_ || !device || engine->type() != QPaintEngine::Raster ||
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
    QRect clip = region.boundingRect() & viewport()->rect() &
                 QRect(-shift, image.size());  // in the viewport's pixels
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
    // The painter writes to the same memory as it draws; taking it must not copy the image.
    pixels.bits =
        const_cast<uchar*>(image.constBits()) + shift.y() * image.bytesPerLine() + shift.x() * 4;
    pixels.stride = image.bytesPerLine();
    pixels.clip = clip;
    return pixels;
}

QPalette::ColorGroup RecvView::ColorGroup() const {
    return !isEnabled() ? QPalette::Disabled
                        : (isActiveWindow() ? QPalette::Active : QPalette::Inactive);
}

void RecvView::PaintRows(QPainter& painter, const Pixels& pixels) {
    const QPalette::ColorGroup group = ColorGroup();
    const QPalette& pal = palette();
    const int selStart = SelectionStart();
    const int selEnd = SelectionEnd();
    if (pixels.bits) {
        const QRgb ink = pal.color(group, QPalette::Text).rgba();
        const QRgb paper = pal.color(group, QPalette::Base).rgba();
        if (ink != tileInk_ || paper != tilePaper_) {
            tileInk_ = ink;
            tilePaper_ = paper;
            ClearTiles();
        }
    }
    // The tiles of a character take 0.2 to 0.5 ms to build: a paint builds a few and blends
    // the others meanwhile, so it never holds up the poll for long.
    BuildBudget budget;

    // One batch per font for plain and one for selected glyphs: a handful of draw calls for
    // the glyphs not copied, with no text layout at all.
    std::vector<GlyphBatch> batches[2];
    const std::vector<RowRef> rows = RowsFrom(verticalScrollBar()->value(), VisibleRows() + 1);
    int y = kMargin;
    for (const RowRef& r : rows) {
        const QString& text = shown_[r.line].text;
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
            const Glyph* g = ch == QLatin1Char('\t') ? nullptr : &GlyphFor(ch);
            const double w = g ? g->advance : Advance(ch, x);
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
                if (!copies || !CopyGlyph(ch, *g, penX, y, pixels, inkRight, budget)) {
                    std::vector<GlyphBatch>& b = batches[selected ? 1 : 0];
                    if (b.size() < fonts_.size()) {
                        b.resize(fonts_.size());
                    }
                    b[g->font].indexes.append(g->index);
                    b[g->font].positions.append(QPointF(penX, y + ascent_));
                }
            }
            x += w;
        }
        if (selFrom >= 0) {
            painter.fillRect(QRectF(kMargin + selFrom, y, selTo - selFrom, rowHeight_),
                             pal.color(group, QPalette::Highlight));
        }
        y += rowHeight_;
    }
    for (size_t f = 0; f < batches[0].size(); ++f) {
        DrawBatch(painter, fonts_[f], batches[0][f], pal.color(group, QPalette::Text));
    }
    for (size_t f = 0; f < batches[1].size(); ++f) {
        DrawBatch(painter, fonts_[f], batches[1][f], pal.color(group, QPalette::HighlightedText));
    }
}

bool RecvView::CopyGlyph(QChar ch, const Glyph& g, double penX, int y, const Pixels& pixels,
                         int& inkRight, BuildBudget& budget) {
    // Where the painter puts it: a whole pixel and 64ths of one.
    const int fixed = static_cast<int>(penX * 64);
    const Tile* t = TileFor(ch, g, fixed & 63, budget);
    if (!t || t->width < 0) {
        inkRight = std::numeric_limits<int>::max();  // ink unknown: the rest of the row blends
        return false;
    }
    const int left = (fixed >> 6) + t->left;
    const int top = y + ascent_ + t->top;
    // Only a box of its own: no ink of this row's glyphs before it, and none of the rows above
    // or below, which are drawn apart. A glyph blended instead keeps the ones it overlaps
    // blended too, in the painter's order.
    const bool own = left >= inkRight && top >= y && top + t->height <= y + rowHeight_;
    inkRight = std::max(inkRight, left + t->width);
    if (own) {
        CopyTile(*t, pixels, left, top);
    }
    return own;
}

bool RecvView::BuildBudget::Take() {
    if (!spent_.isValid()) {
        spent_.start();
        return true;
    }
    over_ = over_ || spent_.nsecsElapsed() >= 500000;
    return !over_;
}

const RecvView::GlyphTiles* RecvView::LoadTiles(QChar ch, const Glyph& g, BuildBudget& budget) {
    const char16_t u = ch.unicode();  // a built one below 256 never gets here
    if (u >= 256) {
        auto it = otherTiles_.find(u);
        if (it != otherTiles_.end()) {
            return &*it;  // only built characters are ever added
        }
    }
    if (!budget.Take()) {
        return nullptr;
    }
    GlyphTiles* t = u < 256 ? &latinTiles_[u] : &otherTiles_[u];
    // The glyph alone on the paper at each offset, drawn as the view draws it, side by side
    // with room for ink that reaches past its cell; each tile keeps the box its ink changed.
    // Ink that reaches the edge of that room, or the row above or below, is never copied.
    const int pad = rowHeight_ / 2;
    const int cell = static_cast<int>(std::ceil(g.advance)) + 2 * pad;
    QImage image(cell * 64, rowHeight_ + 2 * pad, QImage::Format_RGB32);
    image.fill(tilePaper_);
    {
        QPainter painter(&image);
        GlyphBatch batch;
        for (int offset = 0; offset < 64; ++offset) {
            batch.indexes.append(g.index);
            batch.positions.append(QPointF(offset * cell + pad + offset / 64.0, pad + ascent_));
        }
        DrawBatch(painter, fonts_[g.font], batch, QColor::fromRgba(tileInk_));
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
                if (line[col] != tilePaper_) {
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
            tile.top = top - pad - ascent_;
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

void RecvView::scrollContentsBy(int, int) {
    // Rows, not pixels: everything in sight is drawn again.
    viewport()->update();
}

void RecvView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    Rewrap();
}

void RecvView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        LoadGlyphs();
        Rewrap();
        viewport()->update();
    }
}

QString RecvView::toPlainText() const {
    QString text;
    text.reserve(TextLength());
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += shown_[i].text;
    }
    return text;
}

int RecvView::TextLength() const {
    int length = -1;
    for (const Line& line : shown_) {
        length += static_cast<int>(line.text.size()) + 1;
    }
    return length;
}

void RecvView::SetSelection(int anchor, int position) {
    const int length = TextLength();
    anchor_ = std::clamp(anchor, 0, length);
    position_ = std::clamp(position, 0, length);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent selected(this, SelectionStart(), SelectionEnd());
        selected.setCursorPosition(position_);
        QAccessible::updateAccessibility(&selected);
    }
}

QString RecvView::SelectedText() const {
    return toPlainText().mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

void RecvView::copy() const {
    if (SelectionEnd() > SelectionStart()) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

void RecvView::selectAll() {
    SetSelection(0, TextLength());
}

int RecvView::PositionAt(QPoint p) const {
    const int first = verticalScrollBar()->value();
    const int row =
        std::clamp(first + static_cast<int>(std::floor(double(p.y() - kMargin) / rowHeight_)), 0,
                   std::max(0, rows_ - 1));
    const std::vector<RowRef> refs = RowsFrom(row, 1);
    if (refs.empty()) {
        return TextLength();
    }
    const RowRef& r = refs.front();
    const QString& text = shown_[r.line].text;
    const double px = p.x() - kMargin;
    double x = 0;
    int i = r.begin;
    for (; i < r.end; ++i) {
        const double w = Advance(text[i], x);
        if (px < x + w / 2) {
            break;
        }
        x += w;
    }
    return r.lineOffset + i;
}

RecvView::Spot RecvView::SpotOf(int pos) const {
    int row = 0;
    int offset = 0;
    for (const Line& line : shown_) {
        const int length = static_cast<int>(line.text.size());
        if (pos <= offset + length) {
            const int column = pos - offset;
            const auto start =
                std::upper_bound(line.rowStarts.begin(), line.rowStarts.end(), column) - 1;
            double x = 0;
            for (int i = *start; i < column; ++i) {
                x += Advance(line.text[i], x);
            }
            const double width = column < length ? Advance(line.text[column], x) : 0;
            return {row + static_cast<int>(start - line.rowStarts.begin()), x, width};
        }
        row += static_cast<int>(line.rowStarts.size());
        offset += length + 1;
    }
    return {std::max(0, rows_ - 1), 0, 0};
}

QRect RecvView::CharacterRect(int pos) const {
    const Spot spot = SpotOf(pos);
    const int top = kMargin + (spot.row - verticalScrollBar()->value()) * rowHeight_;
    if (top < 0 || top >= viewport()->height()) {
        return QRect();
    }
    return QRectF(kMargin + spot.x, top, std::max(1.0, spot.width), rowHeight_).toRect();
}

void RecvView::ScrollTo(int pos) {
    const int row = SpotOf(pos).row;
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value()) {
        bar->setValue(row);
    } else if (row >= bar->value() + VisibleRows()) {
        bar->setValue(row - VisibleRows() + 1);
    }
}

void RecvView::SelectWordAt(int pos) {
    const QString text = toPlainText();
    int from = pos;
    int to = pos;
    while (from > 0 && IsWordChar(text[from - 1])) {
        --from;
    }
    while (to < text.size() && IsWordChar(text[to])) {
        ++to;
    }
    if (from == to && to < text.size() && text[to] != QLatin1Char('\n')) {
        ++to;  // not in a word: the character itself
    }
    SetSelection(from, to);
}

void RecvView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const int pos = PositionAt(e->position().toPoint());
    if (e->modifiers() & Qt::ShiftModifier) {
        SetSelection(anchor_, pos);
    } else {
        SetSelection(pos, pos);
    }
    selecting_ = true;
}

void RecvView::mouseMoveEvent(QMouseEvent* e) {
    if (!selecting_ || !(e->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint p = e->position().toPoint();
    DragTo(p);
    // Held past an edge, the view goes on scrolling, as a text editor's does.
    if (p.y() < 0 || p.y() > viewport()->height()) {
        if (!dragScroll_.isActive()) {
            dragScroll_.start();
        }
    } else {
        dragScroll_.stop();
    }
}

void RecvView::DragTo(QPoint p) {
    dragPoint_ = p;
    // Dragging past an edge scrolls, so a selection can reach lines out of sight.
    QScrollBar* bar = verticalScrollBar();
    if (p.y() < 0) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (p.y() > viewport()->height()) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    SetSelection(anchor_, PositionAt(p));
}

void RecvView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        dragScroll_.stop();
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection() && SelectionEnd() > SelectionStart()) {
            clipboard->setText(SelectedText(), QClipboard::Selection);
        }
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void RecvView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        SelectWordAt(PositionAt(e->position().toPoint()));
    }
    emit doubleClicked();
}

void RecvView::contextMenuEvent(QContextMenuEvent* e) {
    // A read-only text editor's menu, in the words of the toolkit's own translations.
    QMenu menu(this);
    QAction* copyAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(SelectionEnd() > SelectionStart());
    connect(copyAction, &QAction::triggered, this, &RecvView::copy);
    menu.addSeparator();
    QAction* allAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setEnabled(TextLength() > 0);
    connect(allAction, &QAction::triggered, this, &RecvView::selectAll);
    menu.exec(e->globalPos());
}

bool RecvView::event(QEvent* e) {
    // Tab and Shift+Tab are typed characters in a terminal view, not focus moves.
    if (terminalKeys_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void RecvView::keyPressEvent(QKeyEvent* e) {
    if (terminalKeys_) {
        const QString chars = TypedChars(e->key(), e->modifiers(), e->text());
        for (QChar ch : chars) {
            emit typed(ch);
        }
        // After the byte has gone out the view still copies and selects all, as a read-only
        // view does; any other typed key stops here, or Space would page the view down.
        if (!chars.isEmpty() && !e->matches(QKeySequence::Copy) &&
            !e->matches(QKeySequence::SelectAll)) {
            e->accept();
            return;
        }
    }
    QScrollBar* bar = verticalScrollBar();
    if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::MoveToStartOfDocument) ||
               (e->key() == Qt::Key_Home && e->modifiers() == Qt::NoModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (e->matches(QKeySequence::MoveToEndOfDocument) ||
               (e->key() == Qt::Key_End && e->modifiers() == Qt::NoModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (e->key() == Qt::Key_Space && !(e->modifiers() & ~Qt::ShiftModifier)) {
        // Space pages a read-only view, as a browser does.
        bar->triggerAction((e->modifiers() & Qt::ShiftModifier)
                               ? QAbstractSlider::SliderPageStepSub
                               : QAbstractSlider::SliderPageStepAdd);
    } else {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

void RecvView::inputMethodEvent(QInputMethodEvent* e) {
    if (terminalKeys_) {
        for (QChar ch : e->commitString()) {
            emit typed(ch);
        }
        e->accept();
        return;
    }
    QAbstractScrollArea::inputMethodEvent(e);
}

QVariant RecvView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return terminalKeys_;
        case Qt::ImCursorRectangle:
            // Where the next received character would appear: the bottom left of the view.
            return QRect(kMargin, viewport()->height() - rowHeight_, 1, rowHeight_);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace pv
