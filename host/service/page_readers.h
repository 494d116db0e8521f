// For the host's tests: how the program reads the quote task's replies,
// written out step by step with its own positions (counted from 1, 0 for
// "absent") and its own searches, independent of how the host lays its pages
// out. A page that these readers read right is one the program reads right.
// The history task's readers are in history_readers.h.
#ifndef QM_HOST_PAGE_READERS_H_
#define QM_HOST_PAGE_READERS_H_

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace qmhost::readers {

inline constexpr char kCr = '\r';

// The reply as the program keeps it: every character below code 28 removed
// except CR.
inline std::string Filtered(std::string_view raw) {
  std::string s;
  for (char c : raw) {
    if (static_cast<unsigned char>(c) >= 28 || c == kCr) s.push_back(c);
  }
  return s;
}

// Position of what in text at or after from; 0 when absent.
inline int32_t Pos(const std::string& text, std::string_view what, int32_t from = 1) {
  if (from < 1) from = 1;
  if (static_cast<size_t>(from - 1) > text.size()) return 0;
  const size_t p = text.find(what, static_cast<size_t>(from - 1));
  return p == std::string::npos ? 0 : static_cast<int32_t>(p + 1);
}

// The next CR after position p (searched from p + 1).
inline int32_t NextCr(const std::string& text, int32_t p) { return Pos(text, "\r", p + 1); }

// count characters from position start (1-based), cut at the end.
inline std::string Mid(const std::string& text, int32_t start, int32_t count) {
  if (start < 1 || count <= 0 || static_cast<size_t>(start - 1) >= text.size()) return "";
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

// The number at the start of text, leading blanks skipped; 0 when none.
inline double NumberOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string digits;
  bool point = false;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point) ||
                             (digits.empty() && (text[i] == '-' || text[i] == '+')))) {
    point = point || text[i] == '.';
    digits.push_back(text[i++]);
  }
  return digits.empty() ? 0 : std::atof(digits.c_str());
}

inline std::string TrimLeft(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The current quotes' batch reply, read for the symbols of a batch (each the
// first five characters of its symbol field, blank-padded).
struct QuoteTableReading {
  int32_t header = 0;               // H
  std::vector<std::string> copied;  // each matched line from its 9th character on
  std::vector<std::string> news;    // the news list's names
};

inline QuoteTableReading ReadQuoteTable(std::string reply, const std::vector<std::string>& fields) {
  QuoteTableReading r;
  r.header = Pos(reply, "00'S") + Pos(reply, "YIELD");
  if (r.header == 0) return r;
  // The news scan marks the quote lines before they are copied.
  for (int32_t p = Pos(reply, "NEWS AV"); p > 0;) {
    const int32_t s = p + 19;
    int32_t b = Pos(reply, " ", s);
    if (b == 0) b = static_cast<int32_t>(reply.size());
    int32_t c = Pos(reply, ",", s);
    if (c == 0) c = Pos(reply, "\r", s);
    if (c == 0) c = static_cast<int32_t>(reply.size()) + 1;
    const std::string key = "\r" + Mid(reply, s, b - s + 1);
    r.news.push_back(Mid(reply, s, c - s));
    const int32_t l = Pos(reply, key, r.header);
    if (l > 0) {
      const int32_t line = l + 1;
      int32_t mark = line;
      for (int32_t k = line + 8; k > line; --k) {
        if (reply[static_cast<size_t>(k - 1)] == ' ') {
          mark = k;
          break;
        }
      }
      reply[static_cast<size_t>(mark - 1)] = 'n';
    }
    p = Pos(reply, ",", s) - 17;
  }
  size_t j = 0;
  int32_t q = r.header;
  while (j < fields.size()) {
    q = NextCr(reply, q);
    if (q == 0) break;
    int32_t e = NextCr(reply, q);
    if (e == 0) e = static_cast<int32_t>(reply.size()) + 1;
    if (Mid(reply, q + 1, 5) == fields[j].substr(0, 5)) {
      r.copied.push_back(Mid(reply, q + 9, e - 1 - (q + 9) + 1));
      ++j;
    }
  }
  return r;
}

// The date line of the ",DATE" reply.
inline std::string ReadDateLine(const std::string& reply) {
  const int32_t p = Pos(reply, "DATE     ");
  if (p == 0) return "";
  int32_t e = NextCr(reply, p);
  if (e == 0) e = static_cast<int32_t>(reply.size());
  return Mid(reply, p, e - p);
}

// The futures reply's price text at a tag, as ConvertQuotePrice writes it;
// decimal_divisor comes from the reply's decimal code.
inline double DecodedPrice(const std::string& reply, char code, int32_t p, double decimal_divisor) {
  const std::string after = reply.substr(static_cast<size_t>(p));  // from P + 1
  const double v = NumberOf(after);
  switch (code) {
    case '5':
      return std::floor(v / 100) + static_cast<double>(std::lround(v) % 100) / 32;
    case '3':
      return std::floor(v / 10) + static_cast<double>(std::lround(v) % 10) / 8;
    case '0':
      return v / decimal_divisor;
    default:
      return 0;
  }
}

// The futures reply as the futures pass reads it: every "D" made "x", then the
// price mark, the codes and the tagged fields after it.
struct FuturesReading {
  int32_t mark = 0;  // G
  char code = 0;     // PriceFormatCode
  double divisor = 1;
  bool has[5] = {};  // :H :L :O :S :P found
  double value[5] = {};
  bool has_volume = false, has_interest = false;
  double volume = 0, interest = 0;
};

inline FuturesReading ReadFutures(std::string reply) {
  FuturesReading r;
  for (char& c : reply) {
    if (c == 'D') c = 'x';
  }
  r.mark = Pos(reply, "\x1d");
  if (r.mark == 0) return r;
  r.code = Mid(reply, r.mark + 1, 1)[0];
  if (r.code == '0') {
    const char second = Mid(reply, r.mark + 2, 1)[0];
    int n = static_cast<int>(second) - 65;
    if (n < 0) n = (second - '0') + 25;
    r.divisor = std::pow(10.0, n % 8);
  }
  const char* tags[] = {":H", ":L", ":O", ":S", ":P"};
  for (int i = 0; i < 5; ++i) {
    const int32_t t = Pos(reply, tags[i], r.mark);
    if (t == 0) continue;
    r.has[i] = true;
    r.value[i] = DecodedPrice(reply, r.code, t + 1, r.divisor);
  }
  const int32_t v = Pos(reply, "V", r.mark);
  if (v > 0) {
    r.has_volume = true;
    r.volume = NumberOf(reply.substr(static_cast<size_t>(v)));
  }
  const int32_t i = Pos(reply, "I", r.mark);
  if (i > 0) {
    r.has_interest = true;
    r.interest = NumberOf(reply.substr(static_cast<size_t>(i)));
  }
  return r;
}

// The averages reply for one day: the data line after the "00/S" header.
struct AverageReading {
  bool found = false;
  std::string date;
  double high = 0, low = 0, close = 0, volume = 0;
};

inline AverageReading ReadAverage(const std::string& reply) {
  AverageReading r;
  const int32_t h = Pos(reply, "00/S");
  if (h == 0) return r;
  const int32_t l = NextCr(reply, h);
  if (l == 0) return r;
  r.found = true;
  r.date = Mid(reply, l + 1, 8);
  r.high = NumberOf(Mid(reply, l + 10, 10));
  r.low = NumberOf(Mid(reply, l + 20, 10));
  r.close = NumberOf(Mid(reply, l + 30, 10));
  r.volume = NumberOf(Mid(reply, l + 41, 10));
  return r;
}

// A Tickvault symbol's reply: the daily line two line ends after "Cls/Bid".
struct DailyReading {
  bool found = false;
  std::string date;
  double volume = 0;  // as the task writes it: divided by 100
  std::string high, low, close;
};

inline DailyReading ReadDailyClose(const std::string& reply) {
  DailyReading r;
  const int32_t h = Pos(reply, "Cls/Bid");
  int32_t l = NextCr(reply, h);
  if (l != 0) l = NextCr(reply, l);
  if (l != 0) {
    for (int steps = 0; Mid(reply, l + 3, 1) != "/" && steps < 4; ++steps) ++l;
  }
  if (l == 0 || Mid(reply, l + 3, 1) != "/") return r;
  r.found = true;
  r.date = Mid(reply, l + 1, 8);
  r.high = TrimLeft(Mid(reply, l + 30, 10));
  r.low = TrimLeft(Mid(reply, l + 44, 10));
  r.close = TrimLeft(Mid(reply, l + 58, 10));
  r.volume = NumberOf(Mid(reply, l + 15, 11)) / 100;
  return r;
}

// The headline reply: the stamp and the lines copied to the headlines file.
struct HeadlineReading {
  std::string stamp;
  std::vector<std::string> lines;
};

inline HeadlineReading ReadHeadlines(const std::string& reply) {
  HeadlineReading r;
  int32_t q = Pos(reply, "\x1c");
  if (q == 0) return r;
  q = NextCr(reply, q);
  if (q != 0) q = NextCr(reply, q);
  if (q == 0) return r;
  int32_t e = NextCr(reply, q);
  if (e == 0) return r;
  const int32_t slash = Pos(reply, "/", q + 1);
  r.stamp = Mid(reply, slash - 2, 5);
  while (true) {
    r.lines.push_back(Mid(reply, q + 1, e - q - 1));
    q = e;
    e = NextCr(reply, q);
    if (e != 0) r.lines.push_back(Mid(reply, q + 1, e - q - 1));
    q = e;
    if (q == 0) break;
    e = NextCr(reply, q);
    if (e == 0 || Pos(reply, r.stamp, q) == 0) break;
  }
  return r;
}

}  // namespace qmhost::readers

#endif  // QM_HOST_PAGE_READERS_H_
