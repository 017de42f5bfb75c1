// The white space that separates words, both in typed answers and in the
// ticket file: the C locale's isspace, whatever the user's locale.
#ifndef VELVARIN_TEXT_WHITE_SPACE_H_
#define VELVARIN_TEXT_WHITE_SPACE_H_

#include <string_view>

// True for space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without the white space (a CR too) around it.
constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

#endif  // VELVARIN_TEXT_WHITE_SPACE_H_
