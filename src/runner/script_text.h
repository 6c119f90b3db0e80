#pragma once

#include <QByteArray>
#include <QString>

// How a script's lines are cut into words, and how a message quotes a piece of them. Used
// inside the script reader only: callers include script.h.
namespace pv::run::detail {

bool IsBlank(char c);
// Without blanks and tabs at either end.
QByteArray Trimmed(const QByteArray& s);
// Up to the first '#': the rest of the line is a comment.
QByteArray BeforeComment(const QByteArray& s);
// The value of a hex digit, or -1.
int HexDigit(char c);

// The first kQuotedChars characters of a UTF-8 text; `more` tells whether it goes on. Only
// the bytes those characters can take are decoded: a line may be megabytes long.
QString Shortened(const QByteArray& s, bool* more);
// A piece of a line as a message shows it: in single quotes, cut after kQuotedChars
// characters with "...".
QString Quoted(const QByteArray& s);

}  // namespace pv::run::detail
