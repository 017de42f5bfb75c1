#include "admin/common/till.h"

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>
#include <simdjson.h>

#include <sys/stat.h>

#include <algorithm>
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

// The first value queued under `key` in `queues`, taken out, its queue
// with it once empty; null where none is.
template <typename Queues, typename Key>
std::optional<typename Queues::mapped_type::value_type> takeFirst(Queues& queues, const Key& key) {
  const auto at = queues.find(key);
  if (at == queues.end()) return std::nullopt;
  auto first = at->second.front();
  at->second.erase(at->second.begin());
  if (at->second.empty()) queues.erase(at);
  return first;
}

}  // namespace

TillPlace Till::place(std::string_view group, std::string_view date,
                      const std::optional<Sale>& when, bool noSaleEntry) {
  const bool known = when && when->user != kNoSale;
  TillPlace p;
  if (options_.byUser) {
    p.group = known ? users_.text(when->user) : noSaleEntry ? kNotMatched : kBeforeJournal;
  } else if (options_.sold && options_.by == Field::date && known) {
    // Bookings sold on one day mostly stand together.
    if (dayTextOf_ != when->day) {
      dayText_ = dateText(when->day);
      dayTextOf_ = when->day;
    }
    p.group = dayText_;
  } else {
    p.group = group;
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

void Till::keep(Change c, std::string_view json) {
  c.key = keyOf(json);
  c.salesBefore = sales_.size();
  if (const std::optional<Fields> fields = fieldsOf(inner_, json)) {
    c.read = true;
    c.group = (*fields)[static_cast<std::size_t>(options_.by)];
    c.date = (*fields)[static_cast<std::size_t>(Field::date)];
    c.fee = plainInt32((*fields)[static_cast<std::size_t>(Field::fee)]);
  } else {
    ++badEntries_;
  }
  // A cancel of what is no booking changes nothing here; a restore still
  // puts its sale back.
  if (!c.read && c.kind == Change::Kind::cancel) return;
  // Without sales to follow, a change's place is known as it is read.
  if (bySale()) {
    changes_.push_back(std::move(c));
  } else {
    follow(c);
  }
}

void Till::follow(const Change& c) {
  switch (c.kind) {
    case Change::Kind::cancel: {
      Cancelled k;
      k.sale = changedSale(c.key).value_or(Sale{0, kNoSale});
      k.refund = c.refund;
      if (c.fee) {
        k.fee = *c.fee;
        const TillPlace p = place(c.group, c.date, k.sale, false);
        if (TillAmounts* a = amountsOf(p)) {
          a->cancelledFees += k.fee;
          k.feeGroup = groups_.numberOf(p.group);
        }
      }
      if (TillAmounts* a = amountsOf(place(c.group, c.date, c.by, false))) a->refunds += c.refund;
      cancelled_[{c.id, c.key}].push_back(k);
      return;
    }
    case Change::Kind::restore: {
      const std::optional<Cancelled> cancelled = takeFirst(cancelled_, std::pair{c.id, c.key});
      // A restore of a cancel that was not made, or not journalled: the
      // booking is back, but no sale or refund of it is known.
      if (!cancelled) return;
      const Cancelled& k = *cancelled;
      if (k.feeGroup) amounts_[*k.feeGroup].cancelledFees -= k.fee;
      changed_[c.key].push_back(k.sale);
      if (!c.read) return;
      if (TillAmounts* a = amountsOf(place(c.group, c.date, c.by, false))) a->refunds -= k.refund;
      return;
    }
    case Change::Kind::amend:
      changed_[c.after].push_back(changedSale(c.key).value_or(Sale{0, kNoSale}));
      return;
  }
}

void Till::followChanges() {
  absl::flat_hash_set<std::uint64_t> touched;
  for (const Change& c : changes_) {
    touched.insert(c.key);
    if (c.kind == Change::Kind::amend) touched.insert(c.after);
  }
  // Each change sees the sales written before it; a sale of a booking no
  // change touched keeps its place in the order.
  std::size_t seen = 0;
  std::size_t kept = 0;
  const auto pass = [&](std::size_t upTo) {
    for (; seen < upTo; ++seen) {
      const Queued q = sales_[seen];
      if (touched.contains(q.key)) {
        changed_[q.key].push_back(q.sale);
      } else {
        sales_[kept++] = q;
      }
    }
  };
  for (const Change& c : changes_) {
    pass(c.salesBefore);
    follow(c);
  }
  pass(sales_.size());
  sales_.resize(kept);
  changes_ = {};
  cancelled_ = {};
}

std::optional<Till::Sale> Till::changedSale(std::uint64_t key) { return takeFirst(changed_, key); }

std::optional<Till::Sale> Till::saleOf(std::uint64_t key) {
  // A key is either in `sales_` or in `changed_`, never both.
  if (indexed_) {
    while (next_ < sales_.size() && taken_[next_]) ++next_;
  }
  if (next_ < sales_.size() && sales_[next_].key == key) {
    if (indexed_) taken_[next_] = true;
    return sales_[next_++].sale;
  }
  if (!changed_.empty()) {
    if (const std::optional<Sale> sale = changedSale(key)) return sale;
  }
  return saleFoundAnywhere(key);
}

std::optional<Till::Sale> Till::saleFoundAnywhere(std::uint64_t key) {
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  if (!indexed_) {
    indexed_ = true;
    later_.assign(sales_.size(), kNone);
    taken_.assign(sales_.size(), false);
    index_.reserve(sales_.size() - next_);
    // From the last, so that each key's places chain in the order of sale.
    for (std::size_t i = sales_.size(); i-- > next_;) {
      const auto [at, made] = index_.try_emplace(sales_[i].key, static_cast<std::uint32_t>(i));
      if (!made) {
        later_[i] = at->second;
        at->second = static_cast<std::uint32_t>(i);
      }
    }
  }
  const auto at = index_.find(key);
  if (at == index_.end()) return std::nullopt;
  std::uint32_t i = at->second;
  while (i != kNone && taken_[i]) i = later_[i];
  if (i == kNone) {
    index_.erase(at);
    return std::nullopt;
  }
  taken_[i] = true;
  if (later_[i] == kNone) {
    index_.erase(at);
  } else {
    at->second = later_[i];
  }
  // The bookings after this one were most likely sold after it.
  next_ = std::max<std::size_t>(next_, i + 1);
  return sales_[i].sale;
}

TillPlace Till::placeOf(const RawRecord& r) {
  const std::string_view group = r[options_.by];
  const std::string_view date = r[Field::date];
  if (!options_.sold && !options_.byUser) return place(group, date, std::nullopt, false);
  std::optional<Sale> sale;
  // A booking longer than the stream holds is not matched: its texts are cut.
  if (!r.cut) {
    json_.clear();
    appendBookingJson(json_, r.fields);
    sale = saleOf(keyOf(json_));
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
  TillPlace p = place(group, date, sale, noSaleEntry);
  p.origin = origin;
  return p;
}

void Till::counted(const TillPlace& p) {
  if (p.origin == TillPlace::Origin::beforeJournal) ++beforeJournal_;
  if (p.origin == TillPlace::Origin::noSaleEntry) ++notMatched_;
}

int Till::read(const std::string& ticketFile) {
  simdjson::ondemand::parser parser;
  // Room for every sale at once, as a journal of sales has them: growing
  // a million keys step by step would copy each many times.
  struct stat st {};
  if (bySale() && stat(journalOf(ticketFile).c_str(), &st) == 0) {
    sales_.reserve(static_cast<std::size_t>(st.st_size) / kSmallestSale);
  }
  const int status = readJournal(
      ticketFile,
      [&](const JournalEntry& e) {
        // Figures count only the changes that were made.
        if (e.made != Made::yes) return;
        const bool sale = e.action == "sale";
        // Sales are followed only where bookings are placed by them.
        if (sale ? !bySale()
                 : e.action != "cancel" && e.action != "amend" && e.action != "restore") {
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
        if (e.user != lastUser_ || !lastUserNumber_) {
          lastUser_ = e.user;
          lastUserNumber_ = users_.numberOf(e.user);
        }
        const Sale by{*lastDay_, *lastUserNumber_};
        std::string_view json;
        // A million sales are most of a journal: their booking is found in
        // the line as the console writes it, not parsed.
        if (sale && saleBooking(e.members, json)) {
          sales_.push_back({keyOf(json), by});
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
          if (read) sales_.push_back({keyOf(json), by});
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
            keep(Change(Change::Kind::cancel, e.id, by, refund), json);
          }
        } else {
          // A restore of a cancel puts its booking back; one of an amend
          // reads as an amend.
          std::uint64_t restores = 0;
          const bool named = e.action == "amend" ||
                             object["restores"].get_uint64().get(restores) == simdjson::SUCCESS;
          const bool putBack = named && e.action == "restore" && rawObject(object, "booking", json);
          if (putBack) keep(Change(Change::Kind::restore, restores, by), json);
          read = putBack ||
                 (named && rawObject(object, "before", json) && rawObject(object, "after", after));
          if (read && !putBack && bySale()) {
            Change& amend = changes_.emplace_back(Change::Kind::amend, e.id, by);
            amend.salesBefore = sales_.size();
            amend.key = keyOf(json);
            amend.after = keyOf(after);
          }
        }
        if (!read) ++badEntries_;
      },
      [&](std::uint64_t) { ++badEntries_; });
  followChanges();
  journalled_ = status == 0;
  return status;
}

std::vector<std::pair<std::string_view, TillAmounts>> Till::amounts() const {
  std::vector<std::pair<std::string_view, TillAmounts>> all;
  for (std::uint32_t n = 0; n < amounts_.size(); ++n)
    all.emplace_back(groups_.text(n), amounts_[n]);
  return all;
}
