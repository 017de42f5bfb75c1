/*
 * Rounds 128-bit quotients half up and prints 128-bit values in decimal.
 */
#include "admin/formats/numbers.h"

Int128 roundedHalfUp(Int128 numerator, Int128 denominator) {
  // floor((2n + d) / 2d); the division truncates toward zero.
  const Int128 twice = 2 * numerator + denominator;
  const Int128 quotient = twice / (2 * denominator);
  // For example, n=-3 and d=4 give twice=-2, quotient 0 and remainder -2; the remainder is below
  // 0, so the result is -1.
  return twice % (2 * denominator) < 0 ? quotient - 1 : quotient;
}

std::string decimal(Int128 value) {
  std::string digits;
  const bool negative = value < 0;
  do {
    // The remainder is negated rather than the value, so the lowest Int128 never overflows.
    const auto digit = static_cast<int>(value % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    value /= 10;
  } while (value != 0);
  return negative ? "-" + digits : digits;
}
