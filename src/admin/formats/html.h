// Text for an HTML page: whatever the ticket file holds stands on the page
// as text, never as markup, and every byte of it as something visible.
#ifndef VELVARIN_ADMIN_FORMATS_HTML_H_
#define VELVARIN_ADMIN_FORMATS_HTML_H_

#include <string>
#include <string_view>

#include "admin/formats/output.h"

// `text` as HTML text or attribute value: & < > " ' as character
// references, control characters in caret notation (^[) as a table shows
// them, C1 controls and bytes that are not UTF-8 as U+FFFD.
std::string htmlText(std::string_view text);
// Writes htmlText(text).
void writeHtml(Output& out, std::string_view text);

#endif  // VELVARIN_ADMIN_FORMATS_HTML_H_
