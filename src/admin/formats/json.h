// Field texts as JSON: strings, and numbers where velvarin writes them so.
#ifndef VELVARIN_ADMIN_FORMATS_JSON_H_
#define VELVARIN_ADMIN_FORMATS_JSON_H_

#include <string_view>

#include "admin/formats/output.h"

// Writes `text` as a JSON string, as the journal holds one (putJsonString):
// UTF-8 as is, bytes that are not UTF-8 as U+FFFD, quotes, backslashes and
// control characters escaped.
void writeJsonString(Output& out, std::string_view text);
// Writes `text` as a JSON number if writtenInt32 takes it (so not "-0"),
// else as a string, as the journal holds a field (appendJsonValue).
void writeJsonValue(Output& out, std::string_view text);

#endif  // VELVARIN_ADMIN_FORMATS_JSON_H_
