// What the booking dialogues work with: the operator's console and the
// ticket file.
#ifndef VELVARIN_BOOKING_SESSION_H_
#define VELVARIN_BOOKING_SESSION_H_

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/navigation.h"

struct Session {
  Console& console;
  std::string ticketFile = "ticket.txt";
  // Where the problems of houses.txt beside the ticket file are told, a
  // line each; none are told without it.
  std::function<void(std::string_view line)> warn;
  // Those told already: each is told once a session.
  std::set<std::string> warned;
};

#endif  // VELVARIN_BOOKING_SESSION_H_
