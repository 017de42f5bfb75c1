/*
 * Copies the ticket file to the console and returns to the menu; an open or copy failure ends the
 * session.
 */
#include "booking/listing.h"

#include "tickets/ticket_file.h"

navOutcome dispMov(Session& session) {
  Console& console = session.console;
  console.print("\n");
  UniqueFd fd = openTicketFile(session.ticketFile);
  if (!fd.isOpen() || !console.copyFile(fd.get())) {
    console.print("File not found!");
    throw SessionEnd{1};
  }
  return navOutcome::toMenu;
}
