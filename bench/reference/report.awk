# Bookings, guests and fees per movie, what `velvarin-admin report` tells,
# as CSV, unsorted.
#   mawk -f report.awk ticket.txt
BEGIN { RS = ""; FS = "\n"; OFS = "," }
{
  bookings[$3]++
  guests[$3] += $6
  fees[$3] += $9
}
END {
  for (movie in bookings) print movie, bookings[movie], guests[movie], fees[movie]
}
