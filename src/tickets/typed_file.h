// Short files that a manager types by hand beside the ticket file (the
// house table, the closed shows): read whole, a line a time, words
// separated by white space.
#ifndef VELVARIN_TICKETS_TYPED_FILE_H_
#define VELVARIN_TICKETS_TYPED_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "text/white_space.h"

// The most bytes such a file may take: it is a short list typed by hand.
constexpr std::size_t kMostTypedBytes = std::size_t{1} << 20;

// Reads the file at `path` whole into `text`: 0, or the errno that stopped
// it. A file larger than kMostTypedBytes, or one that is not a regular
// file, cannot be read (EFBIG; EISDIR or EINVAL).
int readTypedFile(const std::string& path, std::string& text);
// The same for the file open at `fd`, from its start.
int readTypedFile(int fd, std::string& text);
// Writes `text` whole to `fd`: 0, or the errno that stopped it.
int writeTypedFile(int fd, std::string_view text);
// What a message says of an errno that readTypedFile gave.
std::string typedFileError(int error);

// A hand-typed text in a message, a word or a line: its first bytes, with
// the control characters a terminal would act on in caret notation.
std::string shownTyped(std::string_view text);

// The next word of `text`, taken off its front with the white space before.
std::string_view nextWord(std::string_view& text);

// The next line of `text`, taken off its front with its line break.
std::string_view nextLine(std::string_view& text);

#endif  // VELVARIN_TICKETS_TYPED_FILE_H_
