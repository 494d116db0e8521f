/*
 * Prices a batch of work-list entries over the service line and turns the tagged numbers of the
 * replies into columns of text. PriceFutures drives the work: it builds a request, sends it, finds
 * the price mark and hands that position to ReadPrices and ReadCounts, which fill the fields of a
 * quotes line or a collected line. The current reply lives in task.reply and a second request
 * replaces it, so prices must be read before that request goes out. Positions in a reply count
 * from 1, and 0 means not found.
 */
#include "quotes/futures_quotes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "line/reply_text.h"
#include "quotes/quotes_file.h"
#include "quotes/request_exchange.h"
#include "run/fixed_field.h"

namespace qm {

namespace {

constexpr int16_t kEntryLineLimit = 20;
constexpr int16_t kRequestLineLimit = 40;
constexpr size_t kFieldWidth = 10;
constexpr size_t kMaxDecimals = 6;
constexpr size_t kCollectedSymbol = 5;

// The nearest 32-bit integer (halves to even), held at the type's limits.
int32_t RoundToInt32(double value) {
  // NaN is the one value unequal to itself. It and the out-of-range values must be caught before
  // the cast, which is undefined for a double that int32_t cannot hold.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(value));
}

// The last three characters are the contract and those before them the root: "ESZ24" splits into
// "ES" and "Z24". A symbol of three characters or fewer has an empty root and is all contract.
std::string FuturesRoot(std::string_view symbol) {
  return std::string(symbol.substr(0, symbol.size() > 3 ? symbol.size() - 3 : 0));
}

std::string FuturesContract(std::string_view symbol) {
  return std::string(symbol.substr(symbol.size() > 3 ? symbol.size() - 3 : 0));
}

// The next entry of a work list from pos, and pos past it and the blanks
// after it.
std::string_view NextEntry(std::string_view list, size_t& pos) {
  size_t end = list.find(' ', pos);
  if (end == std::string_view::npos) end = list.size();
  // The entry is a view into the list, so the list's text must outlive it and stay unchanged.
  const std::string_view entry = list.substr(pos, end - pos);
  pos = end;
  while (pos < list.size() && list[pos] == ' ') ++pos;
  return entry;
}

// The number after the letter at pos, as the volume and open-interest fields
// show it.
std::string CountAfter(std::string_view reply, int32_t pos) {
  return DecimalText(ParseNumber(MidFrom(reply, pos + 1))) + "^";
}

// Fields start as blanks, so a tag missing from the reply leaves an empty column, which HasCounts
// can tell from a count of zero ("0^").
struct FuturesFields {
  std::string high = std::string(kFieldWidth, ' ');
  std::string low = std::string(kFieldWidth, ' ');
  std::string open = std::string(kFieldWidth, ' ');
  std::string settlement = std::string(kFieldWidth, ' ');
  std::string volume = std::string(kFieldWidth, ' ');
  std::string interest = std::string(kFieldWidth, ' ');
};

void ReadPrices(const QuoteTask& task, int32_t g, FuturesFields& f) {
  const std::string code(Mid(task.reply, g + 1, 1));
  const struct {
    const char* tag;
    std::string* field;
  } tags[] = {{":H", &f.high}, {":L", &f.low}, {":O", &f.open}, {":S", &f.settlement}};
  bool settlement_seen = false;
  for (const auto& t : tags) {
    const int32_t p = Find(task.reply, t.tag, g);
    if (p == 0) continue;
    *t.field = ConvertQuotePrice(task, code, p + 1);
    if (t.field == &f.settlement) settlement_seen = true;
  }
  // A settlement that was sent but reads as zero gives way to the :P price, if there is one. With
  // "5A:S0:P9816" the first conversion gives "0.00" and the second "98.50". A missing :S does not
  // fall back.
  if (settlement_seen && ParseNumber(f.settlement) == 0) {
    const int32_t p = Find(task.reply, ":P", g);
    if (p != 0) f.settlement = ConvertQuotePrice(task, code, p + 1);
  }
}

// The letters are searched for without a colon, because a count may follow the price codes
// directly, as in "5AV12345". The search starts at the mark, so text before it cannot match.
void ReadCounts(const QuoteTask& task, int32_t g, FuturesFields& f) {
  if (const int32_t v = Find(task.reply, "V", g); v != 0) f.volume = CountAfter(task.reply, v);
  if (const int32_t n = Find(task.reply, "I", g); n != 0)
    f.interest = FixedField(CountAfter(task.reply, n), kFieldWidth);
}

std::string FuturesLine(std::string_view code, const FuturesFields& f) {
  ColumnLine line;
  Append(line, code);
  PutAt(line, 12, f.interest);
  PutAt(line, 22, f.open);
  PutAt(line, 32, f.high);
  PutAt(line, 42, f.low);
  PutAt(line, 52, f.settlement);
  PutAt(line, 62, TrimTrailing(f.volume));
  return line.text;
}

bool HasCounts(const std::string& volume, const std::string& interest) {
  return !TrimTrailing(volume).empty() || !TrimTrailing(interest).empty();
}

}  // namespace

std::string ConvertQuotePrice(const QuoteTask& task, std::string_view code, int32_t position) {
  const std::string_view reply = task.reply;
  std::string text;
  // These two codes read a fixed-width field that begins at position itself; the other codes skip
  // the tag letter there.
  if (code == "p" || code == "v") {
    text = DecimalText(ReadSingle(Mid(reply, position, static_cast<int32_t>(kFieldWidth))));
  } else if (code == "5") {
    // The last two digits are 32nds: 9816 gives 98 and 16/32, so "98" + ".5", padded below to
    // "98.50". Zero 32nds need their own text, since an appended "0" would turn 98 into "980".
    const float value = ReadSingle(MidFrom(reply, position + 1));
    const float whole = std::floor(value / 100.0f);
    const int32_t f = RoundToInt32(value) % 100;
    text = DecimalText(whole) + (f == 0 ? std::string(".00") : DecimalText(f / 32.0f));
  } else if (code == "0") {
    const double value = ParseNumber(MidFrom(reply, position + 1));
    text = DecimalText(value / task.decimal_divisor);
    // Surplus decimals are cut off, not rounded: 1234567 over 10000000 becomes ".123456".
    const size_t point = text.find('.');
    if (point != std::string::npos && text.size() - point - 1 > kMaxDecimals)
      text.resize(point + 1 + kMaxDecimals);
  } else if (code == "3") {
    // The last digit counts eighths: 1234 is 123 and 4/8, or 123.5.
    const float value = ReadSingle(MidFrom(reply, position + 1));
    text = DecimalText(std::floor(value / 10.0f) + static_cast<float>(RoundToInt32(value) % 10) / 8.0f);
  }
  if (text.empty() || code == "v") return text;
  const size_t point = text.find('.');
  if (point == std::string::npos)
    text += ".00";
  else if (point + 2 == text.size())
    text += "0";
  return text;
}

std::string FuturesRequest(const QuoteTask& task, std::string_view entry, bool type_v) {
  if (!type_v) return "1" + std::string(entry) + ",00a,HLS";
  const char d = entry.empty() ? ' ' : entry.back();
  const std::string_view symbol = entry.substr(0, entry.empty() ? 0 : entry.size() - 1);
  if (d == '9') return "4" + std::string(symbol) + ",IV," + task.quote_date_digits + ",-1";
  const char* fields = "HLSP";
  // Digits 3, 4 and 0, and a last character that is no digit, keep the default "HLSP".
  if (d == '1' || d == '2') fields = "SP";
  if (d >= '5' && d <= '8') fields = "HLSOP";
  return "1" + FuturesRoot(symbol) + "," + FuturesContract(symbol) + "," + fields;
}

std::string SecondFuturesRequest(const QuoteTask& task, std::string_view entry) {
  const char d = entry.empty() ? ' ' : entry.back();
  if (d == '1' || d == '3' || d == '5' || d == '9') return "";
  const std::string_view symbol = entry.substr(0, entry.empty() ? 0 : entry.size() - 1);
  // "IV" stays for digit 8 and for a last character not named here. The digits that return "" must
  // match those PriceFutures excludes from the second request.
  const char* fields = "IV";
  if (d == '2' || d == '0' || d == '4' || d == '7') fields = "V";
  if (d == '6') fields = "I";
  return "2" + FuturesRoot(symbol) + "," + FuturesContract(symbol) + "," + fields + "," +
         task.quote_date_digits + ",-1";
}

void PriceFutures(Run& run, QuoteTask& task) {
  if (task.pending_list.size() <= 1) return;
  // The first character of the list is skipped. The entries are views into this copy, which lets
  // pending_list be cleared before the loop.
  const std::string work = task.pending_list.substr(1);
  task.pending_list.clear();
  if (task.database != Database::kFutures)
    EnterDatabase(run, task, "//FUTURES", kEntryLineLimit, Database::kFutures, kRunNoFutures);
  const bool type_v = task.futures_flag == -1;
  const int32_t batch_end = task.batch_start + task.batch_size;
  size_t pos = 0;
  // A database that could not be entered shows up here as a negative run status, so no entry is
  // asked for. One entry is taken per step of task.i, which keeps the two aligned.
  while (task.run_status >= 0 && pos < work.size() && task.i < batch_end) {
    FuturesFields f;
    const std::string_view entry = NextEntry(work, pos);
    const std::string request = FuturesRequest(task, entry, type_v);
    bool resent = false;
    bool refused = false;  // the service named the symbol unknown
    int32_t g = 0;
    // At most two sends: a reply without the mark is asked for once more, and the last reply
    // decides the note. A failed exchange returns with task.i still on this entry.
    for (;;) {
      if (!MakeRequest(run, task, request, kRequestLineLimit, RequestForm::kItem)) return;
      // This test must come before the replacement below, which would turn "NOT FOUND" into "NOT
      // FOUNx" and "INVALID" into "INVALIx".
      refused = Find(task.reply, "NOT FOUND") != 0 || Find(task.reply, "INVALID") != 0;
      // A "D" would read as an exponent in the numbers after the tags.
      std::replace(task.reply.begin(), task.reply.end(), 'D', 'x');
      g = Find(task.reply, kPriceMark);
      if (g != 0 || resent) break;
      resent = true;
    }
    if (g == 0) {
      const char note = refused ? kNoteSymbolInError : kNoteCommunications;
      if (type_v)
        PassOver(run, task, task.i, note);
      else
        task.index_notes[std::string(entry)] = note;
      ++task.i;
      continue;
    }
    // The divisor must be set before ReadPrices, because ConvertQuotePrice divides by it for code
    // "0": "0C" makes 12345 read as 123.45.
    if (CharAt(task.reply, g + 1) == '0') task.decimal_divisor = DecimalDivisor(CharAt(task.reply, g + 2));
    ReadPrices(task, g, f);

    const char d = entry.empty() ? ' ' : entry.back();
    if (type_v && d != '1' && d != '3' && d != '5') {
      if (d != '9') {
        // Without its second request the contract's line would lack its
        // volume and open interest for good: it is left unwritten, and the
        // resume of the stopped task asks both requests again.
        if (!MakeRequest(run, task, SecondFuturesRequest(task, entry), kRequestLineLimit,
                         RequestForm::kItem)) {
          return;
        }
        // The mark's position belongs to the new reply; the old one no longer applies. Digit 9
        // keeps the first reply, which already holds its counts.
        g = Find(task.reply, kPriceMark);
      }
      ReadCounts(task, g, f);
    }

    const std::string code = CodeFieldOf(run, task.i).substr(0, 9);
    if (type_v) {
      // A contract of digit 9 asks only for its volume and open interest: a
      // line that holds them is what it asked for, even without a settlement.
      const bool priced =
          ParseNumber(f.settlement) != 0 || (d == '9' && HasCounts(f.volume, f.interest));
      const std::string line = priced ? FuturesLine(code, f) : NoteLine(code, kDateNotAvailable);
      if (!WriteQuotesLine(run, task, line, task.i)) return;
    } else {
      // The layout is fixed at 5 + 1 + 4 x 10 = 46 characters, with the settlement at offset 26.
      // The volume stays blank, since counts are read for type V alone.
      task.collected_lines.push_back(FixedField(entry, kCollectedSymbol) + " " +
                                     FixedField(f.high, kFieldWidth) + FixedField(f.low, kFieldWidth) +
                                     FixedField(f.settlement, kFieldWidth) +
                                     FixedField(f.volume, kFieldWidth));
    }
    // Reached only once the entry's line is written or collected; the early returns above leave
    // task.i on the unfinished entry.
    ++task.i;
  }
}

}  // namespace qm
