# Bookings and guests per show (date, time and house), with the movies the
# show's bookings name and, for the houses of a house table, seats, free
# seats and occupancy: what `velvarin-admin shows` tells, as CSV, unsorted.
#   mawk -v houses=houses.txt -f shows.awk ticket.txt
BEGIN {
  if (houses != "")
    while ((getline line < houses) > 0)
      if (split(line, f, " ") >= 2) seats[f[1]] = f[2]
  RS = ""; FS = "\n"; OFS = ","
}
{
  show = $4 "," $5 "," $7
  bookings[show]++
  guests[show] += $6
  if (!((show, $3) in seen)) {
    seen[show, $3]
    movies[show] = movies[show] == "" ? $3 : movies[show] "; " $3
  }
}
END {
  for (show in bookings) {
    split(show, key, ",")
    s = key[3] in seats ? seats[key[3]] : ""
    free = s == "" ? "" : s - guests[show]
    occupancy = s == "" ? "" : int(guests[show] * 100 / s + 0.5)
    print show, movies[show], bookings[show], guests[show], s, free, occupancy
  }
}
