// The sums and quotients that reports and shows give: exact, whatever the
// number of bookings.
#ifndef VELVARIN_ADMIN_FORMATS_NUMBERS_H_
#define VELVARIN_ADMIN_FORMATS_NUMBERS_H_

#include <string>

// Sums of guests, fees and seats, wide enough that no booking count makes
// them overflow on the way to a rounded quotient.
__extension__ using Int128 = __int128;

// `numerator / denominator` (`denominator` above 0) to the nearest whole
// number, halves rounded up; exact.
Int128 roundedHalfUp(Int128 numerator, Int128 denominator);
// `value` in decimal.
std::string decimal(Int128 value);

// `guests` as a whole percentage of `seats` (above 0), halves rounded up.
inline Int128 occupancy(Int128 guests, Int128 seats) { return roundedHalfUp(guests * 100, seats); }

#endif  // VELVARIN_ADMIN_FORMATS_NUMBERS_H_
