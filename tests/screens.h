// The console's screen texts and a booking as the tests type and store it,
// written out here independently of the program.
#ifndef VELVARIN_TESTS_SCREENS_H_
#define VELVARIN_TESTS_SCREENS_H_

#include <string>

inline const std::string kBanner = "\n\t*** Welcome to Velvarin ***\n";
inline const std::string kMenu =
    "\n\n--<:Main Menu:>--\n"
    "\n 1. Add New Movie Ticketing Record(s)\n"
    "\n 2. Display All Movie Ticketing Records\n"
    "\n 3. Modify Movie Ticketing Record(s)\n"
    "\n 4. Search Movie Ticketing Record(s)\n"
    "\n 5. Delete Movie Ticketing Record(s)\n"
    "\n 6. All Movies\n"
    "\n 7. Quit\n"
    "\nWhat is your option (1-7)? ";
// Tests expect every session to begin with kStart, and to end with kStart + kBye after choice 7.
inline const std::string kStart = kBanner + kMenu;
inline const std::string kBye = "See you next time :)";
inline const std::string kBadChoice = "Please select a correct number (1-7)!";

inline const std::string kAskNo = "Enter Movie Booking Number (XXXX): ";
inline const std::string kReNo =
    "Re-enter Movie Booking Number! It should be between 0001 to 9999!: ";
// The three text answers are asked with no line break between them, so their prompts show run
// together.
inline const std::string kAskTexts =
    "Enter Name of Customer: Enter Name of Movie: Enter Movie Schedule (DD-MM-YYYY): ";
inline const std::string kAskTime = "Enter Time (XXXX): ";
inline const std::string kReTime =
    "Re-enetr Time! It should be in 24-hour format and between 1000 to 2300!: ";
inline const std::string kAskGuests = "Enter Number of Guests: ";
inline const std::string kAskHouse = "Enter House Number: ";
inline const std::string kAskType = "Enter Ticket Type: ";
inline const std::string kAskFee = "Enter Total Fee: ";
// The output of one booking asked in full, with no question asked again.
inline const std::string kAllPrompts =
    kAskNo + kAskTexts + kAskTime + kAskGuests + kAskHouse + kAskType + kAskFee;
inline const std::string kStored = "Record insert sucessful!\n";
inline const std::string kAddAgain = "Add another record (y/n)?";
inline const std::string kYesNo = "Please select (y) or (n)!\n";
inline const std::string kNotFoundFile = "File not found!";

// A stored record: its ten lines.
inline std::string record(const std::string& no, const std::string& name = "Ada",
                          const std::string& time = "1930") {
  // Fields in order: number, name, movie, date, time, guests, house, ticket type and fee, then an
  // empty line that ends the record.
  return no + "\n" + name + "\nZootopia\n24-12-2026\n" + time + "\n2\n-3\nAdult\n150\n\n";
}
// The answers that store record(no, name, time) from the booking-number line on.
inline std::string answers(const std::string& no, const std::string& name = "Ada",
                           const std::string& time = "1930") {
  // The same fields as record with the same defaults but without the closing empty line. The
  // caller adds the follow-up answer (y or n) after it.
  return no + "\n" + name + "\nZootopia\n24-12-2026\n" + time + "\n2\n-3\nAdult\n150\n";
}
#endif  // VELVARIN_TESTS_SCREENS_H_
