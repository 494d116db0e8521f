#include "quotes/current_quotes.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "line/reply_text.h"
#include "quotes/quotes_file.h"
#include "quotes/request_exchange.h"
#include "run/fixed_field.h"

namespace qm {

namespace {

constexpr int16_t kDateLineLimit = 20;
constexpr int16_t kEntryLineLimit = 20;
constexpr int16_t kBatchLineLimit = 40;
// The first news entry starts 19 characters after the start of "NEWS AV"; a
// later one 2 characters after the comma before it.
constexpr int32_t kFirstNewsEntry = 19;
constexpr int32_t kCommaToEntryStart = 17;
constexpr size_t kNewsNameLength = 14;
// The news mark goes at the quote line's 9th character when that is a blank,
// the first character copied to quotes.dat.
constexpr int32_t kNewsMarkColumn = 9;
constexpr size_t kSymbolMatch = 5;

// The next occurrence of one character at or after a position that only moves
// forward, so that walking a long reply entry by entry stays linear. The
// reply may be changed meanwhile only by overwriting a character with one that
// is not the searched one.
class Cursor {
 public:
  explicit Cursor(std::string_view what) : what_(what) {}

  int32_t Next(std::string_view text, int32_t from) {
    if (from < 1) from = 1;
    if (searched_ == 0 || from < searched_ || (found_ != 0 && found_ < from)) {
      searched_ = from;
      found_ = Find(text, what_, from);
    }
    return found_;
  }

  // The character at pos was overwritten.
  void Overwritten(std::string_view text, int32_t pos) {
    if (found_ != 0 && pos == found_) found_ = Find(text, what_, pos + 1);
  }

 private:
  std::string_view what_;
  int32_t searched_ = 0;
  int32_t found_ = 0;
};

// The first words of the reply's lines after a position: for each CR, the
// text that follows it up to a blank within the same line. A news entry then
// finds its quote line (CR, the entry's word and a blank) without searching
// the reply again.
class LineWords {
 public:
  LineWords(const std::string& reply, int32_t from) : from_(from) {
    for (int32_t cr = Find(reply, "\r", from); cr != 0; cr = NextCr(reply, cr)) Add(reply, cr);
  }

  // The first CR whose line starts with word and a blank; 0 when none.
  int32_t First(const std::string& word) const {
    const auto it = lines_.find(word);
    return it == lines_.end() || it->second.empty() ? 0 : *it->second.begin();
  }

  // The character at pos, inside or just after the line that starts after
  // line_cr, was overwritten; old is what stood there.
  void Overwritten(const std::string& reply, int32_t line_cr, int32_t pos, char old) {
    if (old == '\r') Remove(pos);
    for (int32_t c = line_cr; c < pos; ++c) {
      if (c >= from_ && CharAt(reply, c) == '\r') {
        Remove(c);
        Add(reply, c);
      }
    }
  }

 private:
  void Add(const std::string& reply, int32_t cr) {
    const size_t start = static_cast<size_t>(cr);  // the character after the CR
    const size_t end = reply.find_first_of(" \r", start);
    if (end == std::string::npos || reply[end] != ' ') return;
    std::string word = reply.substr(start, end - start);
    lines_[word].insert(cr);
    words_[cr] = std::move(word);
  }

  void Remove(int32_t cr) {
    const auto it = words_.find(cr);
    if (it == words_.end()) return;
    lines_[it->second].erase(cr);
    words_.erase(it);
  }

  int32_t from_;
  std::unordered_map<std::string, std::set<int32_t>> lines_;
  std::unordered_map<int32_t, std::string> words_;
};

// The rest of a batch that matched none of its issues: asked again a few
// times, then its first issue is passed over so that the task cannot loop.
void NoteUnmatched(const Run& run, QuoteTask& task, int32_t matched) {
  if (matched > 0 || task.run_status < 0) {
    task.unmatched_at = 0;
    return;
  }
  if (task.unmatched_at != task.i) {
    task.unmatched_at = task.i;
    task.unmatched_repeats = 0;
  }
  if (++task.unmatched_repeats > kMaxUnmatchedRepeats) {
    // The service never lists the symbol: as good as unknown to it.
    PassOver(run, task, task.i, kNoteSymbolInError);
    ++task.i;
    task.unmatched_at = 0;
  }
}

}  // namespace

void RequestDateLine(Run& run, QuoteTask& task) {
  MakeRequest(run, task, ",DATE", kDateLineLimit, RequestForm::kEntry);
  if (task.run_status != kRunGoOn) return;
  const std::string& reply = task.reply;
  const int32_t p = Find(reply, "DATE     ");
  task.date_line.clear();
  if (p != 0) {
    int32_t e = NextCr(reply, p);
    if (e == 0) e = static_cast<int32_t>(reply.size());
    task.date_line = Mid(reply, p, e - p);
  }
  WriteQuotesLine(run, task, task.date_line, 0);
}

void EnterCurrentQuotes(Run& run, QuoteTask& task) {
  task.database = Database::kNone;
  MakeRequest(run, task, "//RQT", kEntryLineLimit, RequestForm::kEntry);
  if (task.run_status < 0) return;
  if (Find(task.reply, "ENTER") == 0)
    task.run_status = kRunNoQuotes;
  else
    task.database = Database::kQuotes;
}

void ScanNewsList(QuoteTask& task, int32_t h) {
  std::string& reply = task.reply;
  const int32_t length = static_cast<int32_t>(reply.size());
  Cursor blanks(" "), commas(","), line_ends("\r");
  std::unique_ptr<LineWords> words;  // built at the first entry that needs it
  int32_t p = Find(reply, "NEWS AV");
  while (p > 0) {
    const int32_t s = p + kFirstNewsEntry;
    int32_t b = blanks.Next(reply, s);
    if (b == 0) b = length;
    const int32_t comma = commas.Next(reply, s);
    int32_t c = comma;
    if (c == 0) c = line_ends.Next(reply, s);
    if (c == 0) c = length + 1;
    // The entry's first word with the blank after it, and the whole entry.
    const std::string word(Mid(reply, s, b - s + 1));
    const std::string name(Mid(reply, s, c - s));

    int32_t l = 0;
    const bool plain = !word.empty() && word.back() == ' ' &&
                       word.find('\r') == std::string::npos;
    if (plain) {
      if (!words) words = std::make_unique<LineWords>(reply, h);
      l = words->First(word.substr(0, word.size() - 1));
    } else {
      l = Find(reply, "\r" + word, h);
    }
    if (l != 0) {
      int32_t mark = 0;
      for (int32_t pos = std::min(l + kNewsMarkColumn, length); pos >= l + 2; --pos) {
        if (reply[static_cast<size_t>(pos - 1)] == ' ') {
          mark = pos;
          break;
        }
      }
      if (mark == 0) mark = l + 1;
      if (mark <= length) {
        const char old = reply[static_cast<size_t>(mark - 1)];
        reply[static_cast<size_t>(mark - 1)] = kNewsWanted;
        if (words) words->Overwritten(reply, l, mark, old);
        blanks.Overwritten(reply, mark);
        commas.Overwritten(reply, mark);
        line_ends.Overwritten(reply, mark);
      }
      task.news_list += FixedField(name, kNewsNameLength);
    }
    p = comma - kCommaToEntryStart;
  }
}

void PriceQuoteBatch(Run& run, QuoteTask& task) {
  if (task.database != Database::kQuotes) {
    EnterCurrentQuotes(run, task);
    if (task.run_status < 0) return;
  }
  bool resent = false;
  int32_t h = 0;
  for (;;) {
    if (!MakeRequest(run, task, task.batch_text, kBatchLineLimit, RequestForm::kItem)) return;
    h = Find(task.reply, "00'S") + Find(task.reply, "YIELD");
    if (h != 0) break;
    if (resent) {
      PassOver(run, task, task.i, kNoteCommunications);
      ++task.i;
      return;
    }
    resent = true;
  }
  ScanNewsList(task, h);

  const std::string& reply = task.reply;
  const int32_t end_of_reply = static_cast<int32_t>(reply.size()) + 1;
  // The batch's lines go to quotes.dat in one write, kept or lost together.
  std::string lines;
  std::vector<int32_t> positions;
  int32_t j = 0;
  int32_t q = h;
  do {
    q = NextCr(reply, q);
    if (q != 0) {
      int32_t e = NextCr(reply, q);
      if (e == 0) e = end_of_reply;
      const int32_t p = task.i + j;
      const std::string symbol = SymbolFieldOf(run, p);
      if (Mid(reply, q + 1, kSymbolMatch) == std::string_view(symbol).substr(0, kSymbolMatch)) {
        if (!lines.empty()) lines += "\r\n";
        lines += task.batch_type;
        lines += CodeFieldOf(run, p).substr(1, 8);
        lines += Mid(reply, q + 9, e - q - 9);
        positions.push_back(p);
        ++j;
      }
    }
  } while (j != task.batch_size && q != 0);
  if (j > 0 && !WriteQuotesLines(run, task, lines, positions)) j = 0;
  task.i += j;
  NoteUnmatched(run, task, j);
}

}  // namespace qm
