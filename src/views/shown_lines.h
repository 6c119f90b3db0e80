#pragma once

#include <QString>

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "views/view_lines.h"

namespace pv {

// The lines a receive view shows, wrapped into rows, and the selection: all a view knows of
// its text apart from drawing it. Positions count characters of Text(), '\n' between lines;
// x counts from the left of a row in the view's pixels.
class ShownLines {
  public:
    // How far a character other than a tab moves the pen.
    using Width = std::function<double(char32_t)>;
    // The distance between tab stops, as in a text editor.
    static constexpr double kTabStop = 80;

    // Wraps every line again for new character widths or a new row width.
    void SetLayout(Width width, double rowWidth);
    double RowWidth() const { return rowWidth_; }
    // How far `ch` moves the pen from x: a tab goes on to the next stop.
    double Advance(QChar ch, double x) const {
        if (ch == QLatin1Char('\t')) {
            return TabAdvance(x);
        }
        return width_ ? width_(ch.unicode()) : 0;
    }
    // How far the character at i of `text` moves the pen from x: a character past U+FFFF
    // as a whole at its first half, and its second half not at all.
    double AdvanceAt(const QString& text, int i, double x) const;
    static double TabAdvance(double x);

    // Takes the changes of the lines ahead of the view. The selection stays on the
    // characters it held while they are shown.
    void Apply(const ViewLines::Commit& commit);

    // Lines shown, the one in progress included even when empty.
    int LineCount() const { return static_cast<int>(lines_.size()); }
    const QString& LineText(int line) const { return lines_[static_cast<size_t>(line)].text; }
    // Its time prefix (the first characters of its text) and its frame mark.
    LineTag Tag(int line) const { return lines_[static_cast<size_t>(line)].tag; }
    int RowCount() const { return rows_; }
    QString Text() const;
    int TextLength() const;

    // A row: its line, where it starts and ends in the line, and the position of the line's
    // first character.
    struct Row {
        int line;
        int begin;
        int end;
        int lineOffset;
    };
    // Up to `count` rows from `firstRow` on.
    std::vector<Row> RowsFrom(int firstRow, int count) const;
    // The position nearest to x on a row (clamped to the rows there are).
    int PositionAt(int row, double x) const;
    // A character's place: its row, and its left and width (0 at the end of a line).
    struct Spot {
        int row;
        double x;
        double width;
    };
    Spot SpotOf(int pos) const;

    // Clamped to the text.
    void SetSelection(int anchor, int position);
    int Anchor() const { return anchor_; }
    int Position() const { return position_; }
    int SelectionStart() const { return std::min(anchor_, position_); }
    int SelectionEnd() const { return std::max(anchor_, position_); }
    bool HasSelection() const { return anchor_ != position_; }
    QString SelectedText() const;
    // The word around pos, or the character at pos when it is in none (a line end never):
    // [first, second).
    std::pair<int, int> WordAt(int pos) const;

  private:
    // pos, or the end of the character past U+FFFF it would split.
    int OnCharacter(int pos) const;
    struct Line {
        QString text;
        std::vector<int> rowStarts{0};
        LineTag tag;
    };
    void Wrap(Line& line) const;
    void CountRows();

    Width width_;
    double rowWidth_ = 1;
    std::deque<Line> lines_{Line{}};
    int rows_ = 1;  // rows of all lines
    int anchor_ = 0;
    int position_ = 0;
};

}  // namespace pv
