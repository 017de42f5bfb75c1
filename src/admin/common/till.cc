#include "admin/common/till.h"

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>
#include <simdjson.h>

#include <sys/stat.h>

#include <cerrno>

#include "admin/common/journal_reader.h"
#include "tickets/journal.h"
#include "tickets/show.h"

namespace {

// About the bytes of a sale's entry with short texts: a journal holds no
// more sales than its size over this.
constexpr std::size_t kSmallestSale = 300;

// The key of a booking's JSON as the journal holds it. A hash, not the
// text: a million sales waiting for their bookings cost 16 bytes each.
std::uint64_t keyOf(std::string_view json) {
  return absl::Hash<absl::string_view>{}(absl::string_view(json.data(), json.size()));
}

// The raw JSON of the object `member` of `object`.
bool rawObject(simdjson::ondemand::object& object, std::string_view member,
               std::string_view& json) {
  simdjson::ondemand::object inner;
  return object[member].get_object().get(inner) == simdjson::SUCCESS &&
         inner.raw_json().get(json) == simdjson::SUCCESS;
}

// The booking of a sale's members as the console writes them,
// `"booking":{...},"offset":N`: the offset's key cannot stand inside the
// booking, whose texts escape every quote.
bool saleBooking(std::string_view members, std::string_view& json) {
  constexpr std::string_view kBooking = R"("booking":{)";
  constexpr std::string_view kOffset = R"(},"offset":)";
  const std::size_t offset = members.rfind(kOffset);
  if (!members.starts_with(kBooking) || offset == std::string_view::npos ||
      offset + kOffset.size() == members.size() ||
      members.find_first_not_of("0123456789", offset + kOffset.size()) != std::string_view::npos) {
    return false;
  }
  json = members.substr(kBooking.size() - 1, offset + 2 - kBooking.size());
  return true;
}

// The fields of a booking as the journal writes it (numbers as their
// digits, texts unescaped); null for JSON that is no booking.
std::optional<Till::Fields> fieldsOf(simdjson::ondemand::parser& parser, std::string_view json) {
  const simdjson::padded_string padded(json);
  simdjson::ondemand::document doc;
  simdjson::ondemand::object object;
  if ((parser.iterate(padded).get(doc) != simdjson::SUCCESS) ||
      (doc.get_object().get(object) != simdjson::SUCCESS))
    return std::nullopt;
  Till::Fields fields;
  for (auto member : object) {
    std::string_view key;
    simdjson::ondemand::value value;
    simdjson::ondemand::json_type type{};
    if ((member.unescaped_key().get(key) != simdjson::SUCCESS) ||
        (member.value().get(value) != simdjson::SUCCESS) ||
        (value.type().get(type) != simdjson::SUCCESS)) {
      return std::nullopt;
    }
    std::string_view text;
    if (type == simdjson::ondemand::json_type::string) {
      if ((value.get_string().get(text) != simdjson::SUCCESS)) return std::nullopt;
    } else {
      text = value.raw_json_token();
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
    if (const std::optional<Field> f = fieldNamed(key)) {
      fields[static_cast<std::size_t>(*f)] = std::string(text);
    }
  }
  return fields;
}

std::array<std::string_view, kFields> viewsOf(const Till::Fields& fields) {
  std::array<std::string_view, kFields> views;
  for (std::size_t i = 0; i < kFields; ++i) views[i] = fields[i];
  return views;
}

}  // namespace

void Till::pushSale(std::uint64_t key, Sale sale) {
  if (auto [at, made] = first_.try_emplace(key, sale); !made) more_[key].push_back(sale);
}

std::optional<Till::Sale> Till::popSale(std::uint64_t key) {
  const auto at = first_.find(key);
  if (at == first_.end()) return std::nullopt;
  const Sale sale = at->second;
  const auto later = more_.find(key);
  if (later == more_.end()) {
    first_.erase(at);
  } else {
    at->second = later->second.front();
    later->second.pop_front();
    if (later->second.empty()) more_.erase(later);
  }
  return sale;
}

TillPlace Till::place(const std::array<std::string_view, kFields>& fields,
                      const std::optional<Sale>& when, bool noSaleEntry) {
  const bool known = when && when->user != kNoSale;
  const std::string_view date = fields[static_cast<std::size_t>(Field::date)];
  TillPlace p;
  if (options_.byUser) {
    p.group = known ? users_.text(when->user) : noSaleEntry ? kNotMatched : kBeforeJournal;
  } else if (options_.sold && options_.by == Field::date && known) {
    dayText_ = dateText(when->day);
    p.group = dayText_;
  } else {
    p.group = fields[static_cast<std::size_t>(options_.by)];
  }
  if (options_.sold && known) {
    p.within = (!options_.from || when->day >= *options_.from) &&
               (!options_.to || when->day <= *options_.to);
  } else {
    p.within = withinDays(date, options_.from, options_.to);
  }
  return p;
}

TillAmounts* Till::amountsOf(const TillPlace& p) {
  if (p.within != true) return nullptr;
  const std::uint32_t n = groups_.numberOf(p.group);
  if (n == amounts_.size()) amounts_.emplace_back();
  return &amounts_[n];
}

TillPlace Till::placeOf(const RawRecord& r) {
  if (!options_.sold && !options_.byUser) return place(r.fields, std::nullopt, false);
  std::optional<Sale> sale;
  // A booking longer than the stream holds is not matched: its texts are cut.
  if (!r.cut) {
    json_.clear();
    appendBookingJson(json_, r.fields);
    sale = popSale(keyOf(json_));
  }
  bool noSaleEntry = false;
  TillPlace::Origin origin = TillPlace::Origin::sold;
  if (sale && sale->user != kNoSale) {
    matchedOne_ = true;
  } else if (!sale && matchedOne_) {
    // Sold since the journal began (bookings before it come first in the
    // file), yet no sale entry has its bytes: changed by hand, say.
    noSaleEntry = true;
    origin = TillPlace::Origin::noSaleEntry;
  } else {
    origin = TillPlace::Origin::beforeJournal;
  }
  TillPlace p = place(r.fields, sale, noSaleEntry);
  p.origin = origin;
  return p;
}

void Till::counted(const TillPlace& p) {
  if (p.origin == TillPlace::Origin::beforeJournal) ++beforeJournal_;
  if (p.origin == TillPlace::Origin::noSaleEntry) ++notMatched_;
}

void Till::onCancel(std::uint64_t id, std::string_view json, std::int64_t refund, Sale by) {
  const std::uint64_t key = keyOf(json);
  const std::optional<Fields> fields = fieldsOf(inner_, json);
  if (!fields) {
    ++badEntries_;
    return;
  }
  const std::array<std::string_view, kFields> views = viewsOf(*fields);
  Cancelled c;
  c.sale = popSale(key).value_or(Sale{0, kNoSale});
  c.refund = refund;
  if (const std::optional<std::int32_t> fee =
          plainInt32((*fields)[static_cast<std::size_t>(Field::fee)])) {
    c.fee = *fee;
    const TillPlace p = place(views, c.sale, false);
    if (TillAmounts* a = amountsOf(p)) {
      a->cancelledFees += c.fee;
      c.feeGroup = groups_.numberOf(p.group);
    }
  }
  if (TillAmounts* a = amountsOf(place(views, by, false))) a->refunds += refund;
  cancelled_[{id, key}].push_back(c);
}

void Till::onRestore(std::uint64_t cancel, std::string_view json, Sale by) {
  const std::uint64_t key = keyOf(json);
  const auto at = cancelled_.find(std::pair{cancel, key});
  // A restore of a cancel that was not made, or not journalled: the
  // booking is back, but no sale or refund of it is known.
  if (at == cancelled_.end()) return;
  const Cancelled c = at->second.front();
  at->second.erase(at->second.begin());
  if (at->second.empty()) cancelled_.erase(at);
  if (c.feeGroup) amounts_[*c.feeGroup].cancelledFees -= c.fee;
  pushSale(key, c.sale);
  const std::optional<Fields> fields = fieldsOf(inner_, json);
  if (!fields) {
    ++badEntries_;
    return;
  }
  if (TillAmounts* a = amountsOf(place(viewsOf(*fields), by, false))) a->refunds -= c.refund;
}

void Till::onAmend(std::string_view before, std::string_view after) {
  pushSale(keyOf(after), popSale(keyOf(before)).value_or(Sale{0, kNoSale}));
}

int Till::read(const std::string& ticketFile) {
  simdjson::ondemand::parser parser;
  // Sales are followed only where bookings are placed by them.
  const bool bySale = options_.sold || options_.byUser;
  // Room for every sale at once, as a journal of sales has them: growing a
  // table of a million keys step by step would move each key many times.
  struct stat st {};
  if (bySale && stat(journalOf(ticketFile).c_str(), &st) == 0) {
    first_.reserve(static_cast<std::size_t>(st.st_size) / kSmallestSale);
  }
  const int status = readJournal(
      ticketFile,
      [&](const JournalEntry& e) {
        // Figures count only the changes that were made.
        if (e.made != Made::yes) return;
        const bool sale = e.action == "sale";
        if (sale ? !bySale : e.action != "cancel" && e.action != "amend" && e.action != "restore") {
          return;
        }
        // Every zone's offset is whole minutes: entries of one minute share
        // their day, and the calendar is asked once a minute, not per sale.
        const std::string_view minute = e.time.substr(0, 16);
        if (minute != lastMinute_ || minute.size() < 16) {
          lastMinute_ = minute;
          lastDay_ = localDay(e.time);
        }
        if (!lastDay_) {
          ++badEntries_;
          return;
        }
        const Sale by{*lastDay_, users_.numberOf(e.user)};
        std::string_view json;
        // A million sales are most of a journal: their booking is found in
        // the line as the console writes it, not parsed.
        if (sale && saleBooking(e.members, json)) {
          pushSale(keyOf(json), by);
          return;
        }
        simdjson::ondemand::document doc;
        simdjson::ondemand::object object;
        if ((parser.iterate(e.json).get(doc) != simdjson::SUCCESS) ||
            (doc.get_object().get(object) != simdjson::SUCCESS)) {
          ++badEntries_;
          return;
        }
        std::string_view after;
        bool read = true;
        if (sale) {
          read = rawObject(object, "booking", json);
          if (read) pushSale(keyOf(json), by);
        } else if (e.action == "cancel") {
          simdjson::ondemand::array bookings;
          read = object["bookings"].get_array().get(bookings) == simdjson::SUCCESS;
          for (auto item : bookings) {
            simdjson::ondemand::object b;
            std::int64_t refund = 0;
            if (!read || (item.get_object().get(b) != simdjson::SUCCESS) ||
                !rawObject(b, "booking", json) ||
                (b["refund"].get_int64().get(refund) != simdjson::SUCCESS)) {
              read = false;
              break;
            }
            onCancel(e.id, json, refund, by);
          }
        } else {
          // A restore of a cancel puts its booking back; one of an amend
          // reads as an amend.
          std::uint64_t restores = 0;
          const bool named = e.action == "amend" ||
                             object["restores"].get_uint64().get(restores) == simdjson::SUCCESS;
          const bool putBack = named && e.action == "restore" && rawObject(object, "booking", json);
          if (putBack) onRestore(restores, json, by);
          read = putBack ||
                 (named && rawObject(object, "before", json) && rawObject(object, "after", after));
          if (read && !putBack) onAmend(json, after);
        }
        if (!read) ++badEntries_;
      },
      [&](std::uint64_t) { ++badEntries_; });
  journalled_ = status == 0;
  return status;
}

std::vector<std::pair<std::string_view, TillAmounts>> Till::amounts() const {
  std::vector<std::pair<std::string_view, TillAmounts>> all;
  for (std::uint32_t n = 0; n < amounts_.size(); ++n)
    all.emplace_back(groups_.text(n), amounts_[n]);
  return all;
}
