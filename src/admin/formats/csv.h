// Field texts as CSV (RFC 4180): quoted only where they must be.
#ifndef VELVARIN_ADMIN_FORMATS_CSV_H_
#define VELVARIN_ADMIN_FORMATS_CSV_H_

#include <string_view>

#include "admin/formats/output.h"

// Whether the lines of `text` can stand in CSV as they are: no comma,
// quote or CR (a line break between fields is not checked).
bool csvPlainLines(std::string_view text);
// Writes `text` as one CSV field, quoted only when it must be.
void writeCsvField(Output& out, std::string_view text);

#endif  // VELVARIN_ADMIN_FORMATS_CSV_H_
