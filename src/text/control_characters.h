// Control characters, which a terminal acts on instead of showing: C0
// (below U+0020), DEL and C1 (U+0080 to U+009F). Where a text typed into a
// booking goes to a terminal, each is shown in caret notation instead, so
// that the text can neither hide nor move what is written after it. Both
// programs show them so; this is the one place that says how.
#ifndef VELVARIN_TEXT_CONTROL_CHARACTERS_H_
#define VELVARIN_TEXT_CONTROL_CHARACTERS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr bool isControlCharacter(std::int32_t codePoint) {
  return (codePoint >= 0 && codePoint < 0x20) || (codePoint >= 0x7F && codePoint <= 0x9F);
}

namespace caret_detail {

// "^@" to "^_" and "^?", two bytes each, then "M-^@" to "M-^_", four each.
constexpr std::size_t kEach = 0x20;  // controls in C0, and in C1
constexpr std::size_t kDelAt = 2 * kEach;
constexpr std::size_t kC1At = kDelAt + 2;
constexpr std::array<char, kC1At + 4 * kEach> kCarets = [] {
  std::array<char, kC1At + 4 * kEach> carets{};
  for (std::size_t i = 0; i < kEach; ++i) {
    const char name = static_cast<char>(i ^ 0x40);
    carets[2 * i] = '^';
    carets[2 * i + 1] = name;
    carets[kC1At + 4 * i] = 'M';
    carets[kC1At + 4 * i + 1] = '-';
    carets[kC1At + 4 * i + 2] = '^';
    carets[kC1At + 4 * i + 3] = name;
  }
  carets[kDelAt] = '^';
  carets[kDelAt + 1] = '?';
  return carets;
}();

}  // namespace caret_detail

// The caret notation of a control character: ^@ to ^_ for C0 (^[ for ESC),
// ^? for DEL, and a C1 control as `cat -v` shows a byte of its value, the
// notation of the C0 control 0x80 below it after "M-": M-^[ for U+009B.
// Every notation is printable ASCII.
constexpr std::string_view caretNotation(std::int32_t control) {
  using caret_detail::kCarets;
  const auto at = static_cast<std::size_t>(control);
  if (control < 0x20) return {kCarets.data() + 2 * at, 2};
  if (control == 0x7F) return {kCarets.data() + caret_detail::kDelAt, 2};
  return {kCarets.data() + caret_detail::kC1At + 4 * (at - 0x80), 4};
}

// Whether `byte` after a C2 makes a C1 control.
constexpr bool endsC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// Hands `text` to `piece` as it may go to a terminal: the runs that hold no
// control character as they are, and in place of each control character
// its caret notation. Line breaks stay, for they end the lines of what is
// shown, and so do bytes that are not UTF-8. A text that comes in pieces,
// such as a file read a block at a time, may have a C1 control's two bytes
// (C2, then 80 to 9F) in two of them: a C2 that ends `text` is left for the
// next piece. Returns how many bytes were left so, 0 or 1.
//
// Bytes are enough to find every control character: those below 0x80 are
// bytes no longer character holds, and C2 only ever begins a character.
template <typename Piece>
std::size_t forEachCaretPiece(std::string_view text, Piece piece) {
  std::size_t runStart = 0;
  std::size_t at = 0;
  const auto replace = [&](std::int32_t control, std::size_t length) {
    if (at > runStart) piece(text.substr(runStart, at - runStart));
    piece(caretNotation(control));
    at += length;
    runStart = at;
  };
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte != '\n' && (byte < 0x20 || byte == 0x7F)) {
      replace(byte, 1);
      continue;
    }
    if (byte == 0xC2) {
      if (at + 1 == text.size()) break;
      if (const auto next = static_cast<unsigned char>(text[at + 1]); endsC1(next)) {
        replace(next, 2);
        continue;
      }
    }
    ++at;
  }
  if (at > runStart) piece(text.substr(runStart, at - runStart));
  return text.size() - at;
}

// A text that comes in pieces shown as forEachCaretPiece shows it whole:
// the C2 one piece ends with is held until the next shows what it begins.
class CaretPieces {
 public:
  template <typename Piece>
  void add(std::string_view text, Piece piece) {
    if (heldLead_ && !text.empty()) {
      heldLead_ = false;
      if (const auto next = static_cast<unsigned char>(text.front()); endsC1(next)) {
        piece(caretNotation(next));
        text.remove_prefix(1);
      } else {
        piece(kLead);
      }
    }
    heldLead_ = heldLead_ || forEachCaretPiece(text, piece) > 0;
  }
  // Ends the text: hands on the C2 held, if any, as the lone byte it is.
  template <typename Piece>
  void end(Piece piece) {
    if (heldLead_) piece(kLead);
    heldLead_ = false;
  }

 private:
  static constexpr std::string_view kLead = "\xC2";
  bool heldLead_ = false;
};

#endif  // VELVARIN_TEXT_CONTROL_CHARACTERS_H_
