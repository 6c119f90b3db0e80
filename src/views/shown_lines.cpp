/*
 * Keeps a receive view's text as a deque of lines, each wrapped into rows through WrapRows with
 * per-character advances, and maps between text positions, rows and x. Apply folds each ViewLines
 * commit in: it continues the last line, opens a line at each '\n', drops lines from the front and
 * shifts the selection to match. rows_ caches the row total and is recounted after every wrap
 * change. Positions are snapped so none falls between the halves of a character past U+FFFF.
 */
#include "shown_lines.h"

#include <cmath>

#include <QList>

#include "views/row_wrap.h"

namespace pv {

namespace {

// Takes a whole code point, so WordAt classifies a character past U+FFFF as one.
bool IsWordChar(char32_t ch) {
    return QChar::isLetterOrNumber(ch) || ch == U'_';
}

// Whether i is the second half of a character past U+FFFF, where no position may fall.
bool InsidePair(QStringView text, qsizetype i) {
    // Example: in text "a" + high + low, i = 2 is inside the pair; i = 0 and i = size never are.
    return i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
}

// The character that ends at i and the one that starts there, with their lengths.
char32_t CharBefore(QStringView text, qsizetype i, int* units) {
    *units = InsidePair(text, i - 1) ? 2 : 1;
    // Needs i > 0; when the unit before i is a low half, the character is the two units ending at
    // i.
    return *units == 2 ? QChar::surrogateToUcs4(text[i - 2], text[i - 1]) : text[i - 1].unicode();
}

char32_t CharAt(QStringView text, qsizetype i, int* units) {
    *units = InsidePair(text, i + 1) ? 2 : 1;
    // Needs i < text.size().
    return *units == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
}

}  // namespace

double ShownLines::AdvanceAt(const QString& text, int i, double x) const {
    const QChar ch = text[i];
    // A lone surrogate falls through to Advance and is measured as the unit itself.
    if (ch.isSurrogate()) {
        if (InsidePair(text, i)) {
            // The low half adds nothing, so summing advances over a row counts a pair once.
            return 0;
        }
        if (InsidePair(text, i + 1)) {
            return width_ ? width_(QChar::surrogateToUcs4(ch, text[i + 1])) : 0;
        }
    }
    return Advance(ch, x);
}

double ShownLines::TabAdvance(double x) {
    // Example: x = 100 gives floor(1.25) + 1 = 2, so 160 - 100 = 60; at x = 80 exactly it gives
    // 80, a full stop, never 0.
    return (std::floor(x / kTabStop) + 1) * kTabStop - x;
}

void ShownLines::SetLayout(Width width, double rowWidth) {
    // rowWidth_ is set before wrapping because Wrap reads it.
    width_ = std::move(width);
    rowWidth_ = rowWidth;
    for (Line& line : lines_) {
        Wrap(line);
    }
    CountRows();
}

void ShownLines::Wrap(Line& line) const {
    WrapRows(
        line.text, rowWidth_, [this, &line](int i, double x) { return AdvanceAt(line.text, i, x); },
        line.rowStarts);
}

void ShownLines::CountRows() {
    // Each line adds its rowStarts size, so a line with one row start counts one row.
    rows_ = 0;
    for (const Line& line : lines_) {
        rows_ += static_cast<int>(line.rowStarts.size());
    }
}

void ShownLines::Apply(const ViewLines::Commit& commit) {
    int removedChars = 0;
    if (commit.removeAll) {
        // One empty line remains, the one in progress, so lines_ is never empty.
        lines_.assign(1, Line{});
        anchor_ = position_ = 0;
    }
    // The text goes on from the end of the last line; '\n' starts a new one.
    size_t touched = 0;  // lines the commit touched so far, the one it continues first
    // Example: "ab\ncd" continues the last line with "ab" and opens "cd"; "ab\n" opens an empty
    // line in progress; "" opens none.
    for (QStringView piece : QStringView(commit.append).split(QLatin1Char('\n'))) {
        if (touched > 0) {
            lines_.emplace_back();
        }
        // tags[0] belongs to the continued line, tags[k] to the k-th line opened.
        if (touched < commit.tags.size()) {
            lines_.back().tag = commit.tags[touched];
        }
        ++touched;
        // An empty new line keeps its default single row, so it needs no wrap.
        if (!piece.isEmpty()) {
            lines_.back().text += piece;
            Wrap(lines_.back());
        }
    }
    // Stops at one line; each removed line shifts positions by its length plus its '\n', so
    // dropping "abc" shifts them by 4.
    for (int n = commit.removeFirstLines; n > 0 && lines_.size() > 1; --n) {
        removedChars += static_cast<int>(lines_.front().text.size()) + 1;
        lines_.pop_front();
    }
    CountRows();
    const int length = TextLength();
    // A selection inside the removed lines collapses to 0.
    anchor_ = std::clamp(anchor_ - removedChars, 0, length);
    position_ = std::clamp(position_ - removedChars, 0, length);
}

QString ShownLines::Text() const {
    QString text;
    text.reserve(TextLength());
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += lines_[i].text;
    }
    return text;
}

int ShownLines::TextLength() const {
    // n lines have n - 1 separators: "ab" and "c" give -1 + 3 + 2 = 4, and one empty line gives 0.
    int length = -1;
    for (const Line& line : lines_) {
        length += static_cast<int>(line.text.size()) + 1;
    }
    return length;
}

std::vector<ShownLines::Row> ShownLines::RowsFrom(int firstRow, int count) const {
    std::vector<Row> rows;
    int row = 0;
    int offset = 0;
    for (size_t i = 0; i < lines_.size() && static_cast<int>(rows.size()) < count; ++i) {
        const Line& line = lines_[i];
        const int n = static_cast<int>(line.rowStarts.size());
        if (row + n > firstRow) {
            // Only the first line reached can start partway through, at row firstRow - row.
            for (int k = std::max(0, firstRow - row); k < n; ++k) {
                // Example: "hello world" with rowStarts {0, 6} gives rows [0, 6) and [6, 11); no
                // row covers the '\n'.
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

int ShownLines::PositionAt(int row, double x) const {
    const std::vector<Row> refs = RowsFrom(std::clamp(row, 0, std::max(0, rows_ - 1)), 1);
    if (refs.empty()) {
        return TextLength();
    }
    const Row& r = refs.front();
    const QString& text = lines_[r.line].text;
    double left = 0;
    int i = r.begin;
    // Stops at the first character whose middle lies right of x. With widths of 10 and x = 14, the
    // first middle (5) is passed and the second (15) is not, so the position is 1. Past the last
    // character it is r.end.
    for (; i < r.end; ++i) {
        if (InsidePair(text, i)) {
            continue;
        }
        const double w = AdvanceAt(text, i, left);
        if (x < left + w / 2) {
            break;
        }
        left += w;
    }
    return r.lineOffset + i;
}

ShownLines::Spot ShownLines::SpotOf(int pos) const {
    int row = 0;
    int offset = 0;
    for (const Line& line : lines_) {
        const int length = static_cast<int>(line.text.size());
        // pos equal to offset + length is the line's end, before its '\n'.
        if (pos <= offset + length) {
            const int column = pos - offset;
            const auto start =
                std::upper_bound(line.rowStarts.begin(), line.rowStarts.end(), column) - 1;
            double x = 0;
            for (int i = *start; i < column; ++i) {
                x += AdvanceAt(line.text, i, x);
            }
            const double width = column < length ? AdvanceAt(line.text, column, x) : 0;
            return {row + static_cast<int>(start - line.rowStarts.begin()), x, width};
        }
        row += static_cast<int>(line.rowStarts.size());
        offset += length + 1;
    }
    // A pos past the text is placed at the start of the last row.
    return {std::max(0, rows_ - 1), 0, 0};
}

int ShownLines::OnCharacter(int pos) const {
    int offset = 0;
    for (const Line& line : lines_) {
        const int length = static_cast<int>(line.text.size());
        if (pos <= offset + length) {
            // A pos past the text comes back unchanged.
            return InsidePair(line.text, pos - offset) ? pos + 1 : pos;
        }
        offset += length + 1;
    }
    return pos;
}

void ShownLines::SetSelection(int anchor, int position) {
    const int length = TextLength();
    anchor_ = OnCharacter(std::clamp(anchor, 0, length));
    position_ = OnCharacter(std::clamp(position, 0, length));
}

QString ShownLines::SelectedText() const {
    return Text().mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::pair<int, int> ShownLines::WordAt(int pos) const {
    // Text() rebuilds the whole text on each call.
    const QString text = Text();
    int from = OnCharacter(pos);
    int to = from;
    int units = 1;
    while (from > 0 && IsWordChar(CharBefore(text, from, &units))) {
        from -= units;
    }
    while (to < text.size() && IsWordChar(CharAt(text, to, &units))) {
        to += units;
    }
    // At a '\n' or the text's end the range stays empty.
    if (from == to && to < text.size() && text[to] != QLatin1Char('\n')) {
        CharAt(text, to, &units);
        to += units;  // not in a word: the character itself
    }
    return {from, to};
}

}  // namespace pv
