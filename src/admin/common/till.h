// The takings as the till sees them: from the journal, the day and user of
// each booking's sale, and the money given back by cancels (less what
// restores took back), for report to group beside the ticket file's fees.
#ifndef VELVARIN_ADMIN_COMMON_TILL_H_
#define VELVARIN_ADMIN_COMMON_TILL_H_

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <simdjson.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/common/text_numbers.h"
#include "tickets/record_stream.h"

// How report groups and picks its bookings.
struct TillOptions {
  Field by = Field::movie;
  bool sold = false;    // group (by date) and filter by the day of sale, not the show's
  bool byUser = false;  // group by the user who sold the booking (or gave the refund)
  std::optional<std::int64_t> from;  // day numbers, inclusive
  std::optional<std::int64_t> to;
};

// The groups that bookings with no sale entry go under with --by user.
inline constexpr std::string_view kBeforeJournal = "(before the journal)";
inline constexpr std::string_view kNotMatched = "(no sale entry)";

// Where a booking counts: its group's text, and whether its day lies in
// the range asked for (null when that day cannot be told).
struct TillPlace {
  std::string_view group;  // valid until the next booking is placed
  std::optional<bool> within;
  // Where its sale was found.
  enum class Origin { sold, beforeJournal, noSaleEntry } origin = Origin::sold;
};

// What the journal adds to a group beside its bookings in the file.
struct TillAmounts {
  std::int64_t cancelledFees = 0;  // fees of its bookings since cancelled, as they were then
  std::int64_t refunds = 0;        // money given back, less refunds a restore took back
};

class Till {
 public:
  explicit Till(const TillOptions& options) : options_(options) {}

  // Reads the journal of the ticket file `ticketFile` once, oldest entry
  // first. 0; ENOENT where there is none, which leaves every booking
  // before the journal; or the errno that stopped it.
  int read(const std::string& ticketFile);

  // Where the booking `r` of the ticket file counts, in file order: a
  // sale entry it matches is used up, so that the next booking of the same
  // bytes takes the next one.
  TillPlace placeOf(const RawRecord& r);
  // Tells that a booking placed at `p` is counted (not left out), so that
  // the bookings without a sale entry are said as many as count.
  void counted(const TillPlace& p);

  // The journal's amounts by the text of their group.
  [[nodiscard]] std::vector<std::pair<std::string_view, TillAmounts>> amounts() const;

  // Whether the journal was read (it exists).
  [[nodiscard]] bool journalled() const { return journalled_; }
  // Bookings of the file counted so far that were there before the
  // journal, and those that match no sale entry although sold since.
  [[nodiscard]] std::uint64_t beforeJournal() const { return beforeJournal_; }
  [[nodiscard]] std::uint64_t notMatched() const { return notMatched_; }
  // Lines of the journal that are no entry, or entries that could not be read.
  [[nodiscard]] std::uint64_t badEntries() const { return badEntries_; }

  // The sale of a booking: its local day and its user's number; the user
  // kNoSale for a booking there before the journal.
  struct Sale {
    std::int32_t day = 0;
    std::uint32_t user = 0;
  };
  static constexpr std::uint32_t kNoSale = 0xFFFFFFFF;
  using Fields = std::array<std::string, kFields>;

 private:
  // A sale entry by the key of its booking's JSON: a hash, not the text,
  // so that a million sales waiting for their bookings cost 16 bytes each.
  struct Queued {
    std::uint64_t key;
    Sale sale;
  };

  // A cancel, restore or amend, kept as the journal is read and followed
  // once it is, in order among the sales (the first `salesBefore` of them
  // came before it).
  struct Change {
    enum class Kind : std::uint8_t { cancel, restore, amend };
    Change(Kind k, std::uint64_t i, Sale b, std::int64_t r = 0)
        : kind(k), id(i), by(b), refund(r) {}
    Kind kind;
    std::size_t salesBefore = 0;
    std::uint64_t key = 0;    // the booking's; an amend's booking before
    std::uint64_t after = 0;  // an amend's booking after
    std::uint64_t id = 0;     // a cancel's own id; the cancel a restore puts back
    Sale by;                  // the change's day and user
    std::int64_t refund = 0;  // a cancel's
    // A cancel's or restore's booking: where its amounts count without
    // its sale, and its fee; unread where the booking is no booking.
    bool read = false;
    std::string group;
    std::string date;
    std::optional<std::int32_t> fee;
  };

  // Where an amount of a booking counts, given the field it is grouped by
  // and its show's day: `when` the sale (for a fee) or the refund's day
  // and user; null `when` for a booking sold before the journal.
  TillPlace place(std::string_view group, std::string_view date, const std::optional<Sale>& when,
                  bool noSaleEntry);
  TillAmounts* amountsOf(const TillPlace& p);
  // Whether bookings are placed by their sales, which are then followed.
  [[nodiscard]] bool bySale() const { return options_.sold || options_.byUser; }

  // Keeps a cancel or restore of `json` (a booking's JSON) to be followed
  // once the journal is read.
  void keep(Change c, std::string_view json);
  // Follows the changes kept among the sales, in the order written: the
  // sales of bookings no change touched stay in `sales_`, in that order,
  // and those of the bookings changed wait in `changed_`.
  void followChanges();
  void follow(const Change& c);

  // The sale of the booking of `key` that waits first, used up; null where
  // none does.
  std::optional<Sale> saleOf(std::uint64_t key);
  std::optional<Sale> changedSale(std::uint64_t key);
  std::optional<Sale> saleFoundAnywhere(std::uint64_t key);

  TillOptions options_;
  bool journalled_ = false;
  bool matchedOne_ = false;  // a booking of the file matched a sale entry
  std::uint64_t beforeJournal_ = 0;
  std::uint64_t notMatched_ = 0;
  std::uint64_t badEntries_ = 0;
  TextNumbers users_;
  simdjson::ondemand::parser inner_;  // for a booking's fields, inside an entry being read
  std::string json_;                  // the JSON of the booking being placed
  std::string dayText_;               // the day of sale being placed, as text
  std::optional<std::int32_t> dayTextOf_;
  std::string lastMinute_;  // of the last entry read, and its local day
  std::optional<std::int32_t> lastDay_;
  std::string lastUser_;  // of the last entry read, and its number
  std::optional<std::uint32_t> lastUserNumber_;
  std::vector<Change> changes_;

  // Bookings appended one by one stand in the file in the order of their
  // sales, and rewrites keep that order: the next booking's sale is nearly
  // always the next of `sales_`, past `next_`. Only a booking out of that
  // order has its sale looked up, in `index_`, made the first time: the
  // first place of each key there, with `later_` leading to the next place
  // of the same key, and `taken_` telling the places used.
  std::vector<Queued> sales_;
  std::size_t next_ = 0;
  bool indexed_ = false;
  absl::flat_hash_map<std::uint64_t, std::uint32_t> index_;
  std::vector<std::uint32_t> later_;
  std::vector<bool> taken_;
  // The sales of bookings a change touched, in order by key; one each,
  // nearly always.
  absl::flat_hash_map<std::uint64_t, absl::InlinedVector<Sale, 1>> changed_;

  // A booking cancelled, kept for a restore of it: its sale, where its fee
  // was counted and the refund given.
  struct Cancelled {
    Sale sale;
    std::optional<std::uint32_t> feeGroup;
    std::int64_t fee = 0;
    std::int64_t refund = 0;
  };
  // By the cancel's id and the booking's key; in order for duplicates.
  absl::flat_hash_map<std::pair<std::uint64_t, std::uint64_t>, absl::InlinedVector<Cancelled, 1>>
      cancelled_;

  TextNumbers groups_;
  std::vector<TillAmounts> amounts_;
};

#endif  // VELVARIN_ADMIN_COMMON_TILL_H_
