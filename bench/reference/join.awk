# Each booking on one line, its fields joined by commas, then the line its
# number stands on: the CSV export for fields that hold no comma or double
# quote, of a file with one empty line after each booking, as velvarin
# writes it.
#   mawk -f join.awk ticket.txt
BEGIN { RS = ""; FS = "\n"; OFS = "," }
{ $1 = $1; print $0, (NR - 1) * 10 + 1 }
