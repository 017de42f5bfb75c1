// The formats velvarin-admin writes bookings, shows and reports in.
#ifndef VELVARIN_ADMIN_FORMATS_FORMAT_H_
#define VELVARIN_ADMIN_FORMATS_FORMAT_H_

// table: columns for people; csv: RFC 4180 with a header; json: JSON Lines.
enum class Format { table, csv, json };

#endif  // VELVARIN_ADMIN_FORMATS_FORMAT_H_
