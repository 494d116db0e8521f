/*
 * Prices the market averages over the line, then turns stored results into output lines for the
 * type X issues. The first pass leaves a fixed-width line in task.collected_lines for an average
 * that was priced, or a note in task.index_notes for one that got an answer it could not use. The
 * second pass looks up each issue's symbol among those lines and falls back on the notes. task.i
 * links the two: the first pass advances it, the second stops short of it, so pricing has to come
 * first.
 */
#include "quotes/averages.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "line/reply_text.h"
#include "quotes/futures_quotes.h"
#include "quotes/quotes_file.h"
#include "quotes/request_exchange.h"
#include "run/fixed_field.h"

namespace qm {

namespace {

constexpr int16_t kEntryLineLimit = 20;
constexpr int16_t kRequestLineLimit = 40;
constexpr size_t kFieldWidth = 10;
// A stored line is the symbol in 5 columns, a blank, then high, low, close and volume in 10 each,
// starting at columns 7, 17, 27 and 37. IndexLine reads by those numbers, so the widths and its
// positions must change together.
constexpr size_t kCollectedSymbol = 5;
constexpr const char* kAverages[] = {"IND", "UTL", "TRN", "65"};
constexpr std::string_view kPlaceholderValue = "0.00";

// Steps over the whole run of blanks after the symbol, so that the next call starts on a symbol:
// in "IND  UTL" the first call returns "IND" and leaves pos at 5.
std::string_view NextSymbol(std::string_view list, size_t& pos) {
  size_t end = list.find(' ', pos);
  if (end == std::string_view::npos) end = list.size();
  const std::string_view symbol = list.substr(pos, end - pos);
  pos = end;
  while (pos < list.size() && list[pos] == ' ') ++pos;
  return symbol;
}

// The stored line's symbol and the blank after it: what an issue's key must
// equal for the line to begin with it.
std::string_view StoredKey(std::string_view stored) {
  const size_t blank = stored.find(' ');
  return blank == std::string_view::npos ? std::string_view{} : stored.substr(0, blank + 1);
}

std::string IndexLine(std::string_view code, std::string_view stored) {
  ColumnLine line = MarkedLine(code);
  // The placeholder is recognised by its four characters where the high would begin.
  if (Mid(stored, 7, 4) == kPlaceholderValue) {
    Append(line, kDateNotAvailable);
  } else {
    PutAt(line, 32, Mid(stored, 7, 10));
    PutAt(line, 42, Mid(stored, 17, 10));
    PutAt(line, 52, Mid(stored, 27, 10));
    PutAt(line, 62, Mid(stored, 37, 10));
  }
  return line.text;
}

}  // namespace

void PriceAverages(Run& run, QuoteTask& task) {
  if (task.averages_list.size() <= 1) return;
  // A copy without the list's first character; the symbols taken below are views into it, and the
  // list itself is emptied at once, so a second call finds nothing to do.
  const std::string work = task.averages_list.substr(1);
  task.averages_list.clear();
  // The user asked to stop, or nothing can answer: no further request.
  if (task.run_status == kRunEsc || task.run_status == kRunCarrierLost) return;
  EnterDatabase(run, task, "//QMA", kEntryLineLimit, Database::kAverages, kRunNoAverages);

  size_t pos = 0;
  while (task.run_status >= 0 && pos < work.size()) {
    const std::string_view symbol = NextSymbol(work, pos);
    const std::string request = std::string(symbol) + " " + task.quote_date;
    bool resent = false;
    int32_t h = 0;
    for (;;) {
      // Leaving here skips the advance of task.i, so this average and those after it are not
      // counted as dealt with.
      if (!MakeRequest(run, task, request, kRequestLineLimit, RequestForm::kItem)) return;
      h = Find(task.reply, "00/S");
      if (h != 0) break;
      if (Find(task.reply, "DATE REQ") != 0) {
        // pos is already past the current symbol, so request covers this average and rest the
        // later ones. With "IND UTL TRN" and the refusal on UTL, placeholders go to UTL and TRN,
        // and IND keeps its result.
        const std::string_view rest = std::string_view(work).substr(pos);
        for (const char* average : kAverages) {
          if (Find(request, average) == 0 && Find(rest, average) == 0) continue;
          task.collected_lines.push_back(FixedField(average, kCollectedSymbol + 1) +
                                         std::string(kPlaceholderValue));
          ++task.i;
        }
        return;
      }
      // A reply with neither marker is asked for once more; after the second, h stays 0 and the
      // average gets the communications note.
      if (resent) break;
      resent = true;
    }
    if (h == 0) task.index_notes[std::string(symbol)] = kNoteCommunications;
    if (h != 0) {
      const int32_t l = NextCr(task.reply, h);
      // The line after the marker must open with the quote date, or its prices belong to another
      // day.
      if (l == 0 || Mid(task.reply, l + 1, 8) != task.quote_date)
        task.index_notes[std::string(symbol)] = kNoteNoPricing;
      if (l != 0 && Mid(task.reply, l + 1, 8) == task.quote_date) {
        const std::string high = ConvertQuotePrice(task, "p", l + 10);
        const std::string low = ConvertQuotePrice(task, "p", l + 20);
        std::string close = ConvertQuotePrice(task, "p", l + 30);
        // A close that parses as zero is replaced by the low.
        if (ParseNumber(close) == 0) close = low;
        const std::string volume = ConvertQuotePrice(task, "v", l + 41);
        task.collected_lines.push_back(FixedField(symbol, kCollectedSymbol) + " " +
                                       FixedField(high, kFieldWidth) + FixedField(low, kFieldWidth) +
                                       FixedField(close, kFieldWidth) +
                                       FixedField(volume, kFieldWidth));
      }
    }
    // Counted whether a line was stored or only a note.
    ++task.i;
  }
}

void WriteIndexLines(Run& run, QuoteTask& task) {
  if (task.first_x_position < 1) return;
  // The keys are views into the collected lines, which must not change while this map is in use.
  std::unordered_map<std::string_view, std::vector<size_t>> by_key;
  for (size_t k = 0; k < task.collected_lines.size(); ++k)
    by_key[StoredKey(task.collected_lines[k])].push_back(k);

  // Only the issues of batches that were priced whole: the others stay for
  // the continuation, even when a stored line of the same symbol would fit.
  const int32_t priced_end = std::min(task.i, task.issue_count + 1);
  // task.i may have run past the list: with 10 issues and task.i at 14, priced_end is 11 and the
  // last issue looked at is 10.
  for (int32_t p = task.first_x_position; p < priced_end; ++p) {
    // Only issues still pending: a resume passes by those its notes name.
    if (TypeLetterOf(run, p) != 'X' ||
        (static_cast<size_t>(p) <= task.issues.size() &&
         task.issues[static_cast<size_t>(p - 1)] != IssueState::kPending))
      continue;
    const std::string symbol(TrimTrailing(std::string_view(SymbolFieldOf(run, p)).substr(0, 9)));
    const std::string key = symbol + " ";
    const std::string code = CodeFieldOf(run, p).substr(0, 9);
    std::vector<size_t> matches;
    // A stored key ends at the line's first blank, so a symbol with a blank inside it could not be
    // found in the map; its lines are sought by comparing prefixes instead.
    if (key.find(' ') == key.size() - 1) {
      if (const auto it = by_key.find(key); it != by_key.end()) matches = it->second;
    } else {
      for (size_t k = 0; k < task.collected_lines.size(); ++k)
        if (task.collected_lines[k].compare(0, key.size(), key) == 0) matches.push_back(k);
    }
    if (matches.empty()) {
      // A symbol longer than a stored line's can never match its own line.
      char note = symbol.size() > kCollectedSymbol ? kNoteSymbolInError : kNoteNoPricing;
      // The length test keeps a longer symbol from taking the note of the one that matches its
      // first five characters.
      if (const auto it = task.index_notes.find(symbol.substr(0, kCollectedSymbol));
          it != task.index_notes.end() && symbol.size() <= kCollectedSymbol)
        note = it->second;
      PassOver(run, task, p, note);
      continue;
    }
    // All of an issue's lines in one write, so that they are kept or lost
    // together.
    std::string lines;
    for (size_t k : matches) {
      if (!lines.empty()) lines += "\r\n";
      lines += IndexLine(code, task.collected_lines[k]);
    }
    if (!WriteQuotesLine(run, task, lines, p)) return;
  }
}

}  // namespace qm
