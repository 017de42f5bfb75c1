# Each booking on one line, its fields joined by commas: the CSV export for
# fields that hold no comma or double quote.
#   mawk -f join.awk ticket.txt
BEGIN { RS = ""; FS = "\n"; OFS = "," }
{ $1 = $1; print }
