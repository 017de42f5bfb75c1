# Bookings, guests and fees per movie, the average fee per guest and the
# occupancy of the movie's shows, for a house table: what `velvarin-admin
# report` tells beside a houses.txt, as CSV, unsorted.
#   mawk -v houses=houses.txt -f report_seats.awk ticket.txt
BEGIN {
  while ((getline line < houses) > 0)
    if (split(line, f, " ") >= 2) seats[f[1]] = f[2]
  RS = ""; FS = "\n"; OFS = ","
}
{
  bookings[$3]++
  guests[$3] += $6
  fees[$3] += $9
  # Each show's seats count once for each movie it shows.
  if (!(($3, $4, $5, $7) in seen)) {
    seen[$3, $4, $5, $7]
    if ($7 in seats) held[$3] += seats[$7]; else unseated[$3] = 1
  }
}
END {
  for (m in bookings) {
    average = guests[m] ? sprintf("%.2f", int(fees[m] * 100 / guests[m] + 0.5) / 100) : ""
    occupancy = (m in unseated) || !held[m] ? "" : int(guests[m] * 100 / held[m] + 0.5)
    print m, bookings[m], guests[m], fees[m], average, occupancy
  }
}
