/*
 * Connects the journal's JSON encoders to an Output, passing each piece they make straight to it.
 */
#include "admin/formats/json.h"

#include "tickets/json_text.h"

void writeJsonString(Output& out, std::string_view text) {
  putJsonString(text, [&](std::string_view piece) { out << piece; });
}

void writeJsonValue(Output& out, std::string_view text) {
  putJsonValue(text, [&](std::string_view piece) { out << piece; });
}
