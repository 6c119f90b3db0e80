#include "shown_lines.h"

#include <cmath>

#include <QList>

#include "views/row_wrap.h"

namespace pv {

namespace {

bool IsWordChar(QChar ch) {
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

}  // namespace

double ShownLines::TabAdvance(double x) {
    return (std::floor(x / kTabStop) + 1) * kTabStop - x;
}

void ShownLines::SetLayout(Width width, double rowWidth) {
    width_ = std::move(width);
    rowWidth_ = rowWidth;
    for (Line& line : lines_) {
        Wrap(line);
    }
    CountRows();
}

void ShownLines::Wrap(Line& line) const {
    WrapRows(
        line.text, rowWidth_, [this](QChar ch, double x) { return Advance(ch, x); },
        line.rowStarts);
}

void ShownLines::CountRows() {
    rows_ = 0;
    for (const Line& line : lines_) {
        rows_ += static_cast<int>(line.rowStarts.size());
    }
}

void ShownLines::Apply(const ViewLines::Commit& commit) {
    int removedChars = 0;
    if (commit.removeAll) {
        lines_.assign(1, Line{});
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
            lines_.back().text += piece;
        } else {
            lines_.emplace_back();
            lines_.back().text = piece.toString();
        }
        Wrap(lines_.back());
    }
    for (int n = commit.removeFirstLines; n > 0 && lines_.size() > 1; --n) {
        removedChars += static_cast<int>(lines_.front().text.size()) + 1;
        lines_.pop_front();
    }
    CountRows();
    const int length = TextLength();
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

int ShownLines::PositionAt(int row, double x) const {
    const std::vector<Row> refs = RowsFrom(std::clamp(row, 0, std::max(0, rows_ - 1)), 1);
    if (refs.empty()) {
        return TextLength();
    }
    const Row& r = refs.front();
    const QString& text = lines_[r.line].text;
    double left = 0;
    int i = r.begin;
    for (; i < r.end; ++i) {
        const double w = Advance(text[i], left);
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

void ShownLines::SetSelection(int anchor, int position) {
    const int length = TextLength();
    anchor_ = std::clamp(anchor, 0, length);
    position_ = std::clamp(position, 0, length);
}

QString ShownLines::SelectedText() const {
    return Text().mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::pair<int, int> ShownLines::WordAt(int pos) const {
    const QString text = Text();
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
    return {from, to};
}

}  // namespace pv
