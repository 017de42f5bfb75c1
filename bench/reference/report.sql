-- Bookings, guests and fees per movie, as `velvarin-admin report` tells
-- them, from the CSV export in bookings.csv of the current directory:
--   velvarin-admin list --format csv > bookings.csv && sqlite3 < report.sql
.import --csv bookings.csv bookings
.separator ,
SELECT movie, count(*), sum(guests), sum(fee) FROM bookings GROUP BY movie ORDER BY movie;
