#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <optional>

#include "views/send_composer.h"

namespace pv::run::detail {

// Reads what follows a step's word, from left to right; the first fault found ends the reading.
// Used inside the script reader only: callers include script.h.
class LineReader {
  public:
    explicit LineReader(QByteArray rest) : rest_(std::move(rest)) {}

    bool Failed() const { return error_.has_value(); }
    const QString& Error() const { return *error_; }
    void Fail(const QString& message) {
        if (!error_) {
            error_ = message;
        }
    }

    // A decimal number from 0 to kMaxNumber.
    std::optional<int> Number(const QByteArray& word, const char* what);
    // The step's one argument, a Number; `missing` is the fault when there is none. 0 on a fault.
    int OnlyNumber(const char* what, const char* missing);
    // Takes a final "within MS" off `text` (already without its comment), if there is one.
    int TakeWithin(QByteArray& text);
    // After a quoted text or a regular expression: blanks, then for an expect an optional
    // "within MS", then an optional comment; nothing else.
    int Tail(const QByteArray& tail, bool allowWithin);
    // A text in double quotes from rest_[0]; `end` is set past the closing quote.
    QByteArray QuotedText(qsizetype* end);
    // The text of a send or expect, quoted or not; `within` is set for an expect.
    QByteArray Text(int* within);
    // A hex line by the window's rule; `within` is set for an expect. With `anyByte`, a pair
    // "??" stands for any one byte: `anyByte` gets a 1 for each such byte, or stays empty.
    QByteArray Hex(int* within, QByteArray* anyByte = nullptr);
    // A regular expression between slashes, from rest_[0].
    QRegularExpression Regex(int* within);
    // On or off, for dtr and rts.
    bool OnOff(const char* what);
    // Nothing but a comment may follow the step word.
    void NoArgument(const char* what);

    const QByteArray& Rest() const { return rest_; }

  private:
    // A hex line the window's rule read with every '?' taken as '0': walks its pairs again,
    // marking each "??" as any byte. A '?' beside a digit is refused where it stands.
    static HexLineResult MarkAnyBytes(const QString& line, QByteArray* bytes, QByteArray* anyByte);

    QByteArray rest_;
    std::optional<QString> error_;
};

}  // namespace pv::run::detail
