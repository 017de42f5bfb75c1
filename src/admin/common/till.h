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
#include <deque>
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
  // The sale entries not yet matched, by the hash of the booking's JSON,
  // the first of each in `first_` and any later one of the same bytes
  // queued in `more_`: duplicates are rare, and the common case small.
  void pushSale(std::uint64_t key, Sale sale);
  std::optional<Sale> popSale(std::uint64_t key);

  // Where an amount of the booking `fields` counts: `when` the sale (for
  // a fee) or the refund's day and user; null `when` for a booking sold
  // before the journal.
  TillPlace place(const std::array<std::string_view, kFields>& fields,
                  const std::optional<Sale>& when, bool noSaleEntry);
  TillAmounts* amountsOf(const TillPlace& p);

  // What a made entry changes: a booking cancelled by the cancel `id`
  // with its refund, given by `by`; one put back by a restore of the
  // cancel `cancel`; a booking's bytes changed.
  void onCancel(std::uint64_t id, std::string_view json, std::int64_t refund, Sale by);
  void onRestore(std::uint64_t cancel, std::string_view json, Sale by);
  void onAmend(std::string_view before, std::string_view after);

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
  std::string lastMinute_;            // of the last entry read, and its local day
  std::optional<std::int32_t> lastDay_;
  absl::flat_hash_map<std::uint64_t, Sale> first_;
  absl::flat_hash_map<std::uint64_t, std::deque<Sale>> more_;

  // A booking cancelled, kept for a restore of it: its sale, where its fee
  // was counted and the refund given.
  struct Cancelled {
    Sale sale;
    std::optional<std::uint32_t> feeGroup;
    std::int64_t fee = 0;
    std::int64_t refund = 0;
  };
  // By the cancel's id and the booking's key; in order for duplicates.
  // One each, nearly always: a deque's first block would cost half a
  // kilobyte a cancel.
  absl::flat_hash_map<std::pair<std::uint64_t, std::uint64_t>, absl::InlinedVector<Cancelled, 1>>
      cancelled_;

  TextNumbers groups_;
  std::vector<TillAmounts> amounts_;
};

#endif  // VELVARIN_ADMIN_COMMON_TILL_H_
