// For the host's tests: how the program's history task reads the history
// databases' pages (the quote-history and averages lines, the Tickvault
// report lines, the futures records) and how it guesses the page that holds
// a day, written out with its own positions and searches as page_readers.h
// does for the quote task, independent of how the host lays its pages out.
#ifndef QM_HOST_HISTORY_READERS_H_
#define QM_HOST_HISTORY_READERS_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/service/page_readers.h"

namespace qmhost::readers {

// The program's day numbers count from 1 on 01/01/1970 (the host's day 0);
// one whose remainder by 7 is 3 is a Saturday, 4 a Sunday.
inline bool ProgramWeekend(int32_t host_day) {
  const int32_t r = ((host_day + 1) % 7 + 7) % 7;
  return r == 3 || r == 4;
}

// The history task's estimate of the quote-history page that holds day
// (host day numbers), today being the run's date: weekdays counted back from
// yesterday, every 30th calendar day passed over, 12 to a page.
inline int32_t EstimatedHistoryPage(int32_t day, int32_t today) {
  int32_t d = today - 1;
  while (ProgramWeekend(d)) --d;
  int32_t count = 0;
  for (int32_t n = 0; day < d; ++n, --d) {
    if (!ProgramWeekend(d) && n % 30 != 0) ++count;
  }
  return count / 12 + 1;
}

// One line of a quote-history or averages page, as the history reader takes
// it: the characters after a CR whose third is "/".
struct HistoryLineReading {
  std::string date;  // the 8 characters of the date (mm/yy and 3 more for a month)
  bool not_traded = false;
  double high = 0, low = 0, close = 0, volume = 0;
};

// A split notice as the history reader takes it.
struct SplitReading {
  std::string note;    // "*", the 13 characters after the notice, its date
  double factor = 1;   // second number / first number
  std::string date;    // the 8 characters after "AS OF "
};

struct HistoryPageReading {
  int32_t header = 0;               // the first "00/S"
  std::vector<SplitReading> splits;  // each "REFLECTS A " of the page
  std::vector<HistoryLineReading> lines;
};

inline HistoryPageReading ReadHistoryPage(const std::string& reply) {
  HistoryPageReading r;
  for (int32_t notice = Pos(reply, "REFLECTS A "); notice > 0; notice = Pos(reply, "REFLECTS A ", notice + 1)) {
    SplitReading s;
    s.note = "*" + Mid(reply, notice + 11, 13);
    const double first = NumberOf(Mid(reply, notice + 11, 1000));
    s.factor = first > 0 ? NumberOf(Mid(reply, notice + 19, 1000)) / first : 1;
    const int32_t as_of = Pos(reply, "AS OF", notice);
    s.date = as_of > 0 ? Mid(reply, as_of + 6, 8) : "";
    s.note += s.date;
    r.splits.push_back(s);
  }
  r.header = Pos(reply, "00/S");
  if (r.header == 0) return r;
  for (int32_t p = NextCr(reply, r.header); p != 0; p = NextCr(reply, p)) {
    if (Mid(reply, p + 3, 1) != "/") continue;
    int32_t e = NextCr(reply, p);
    if (e == 0) e = static_cast<int32_t>(reply.size()) + 1;
    const std::string text = Mid(reply, p, e - p);
    HistoryLineReading l;
    l.date = Mid(reply, p + 1, 8);
    l.not_traded = text.find("NOT TRADED") != std::string::npos;
    l.high = NumberOf(Mid(reply, p + 11, 10));
    l.low = NumberOf(Mid(reply, p + 21, 10));
    l.close = NumberOf(Mid(reply, p + 31, 10));
    l.volume = NumberOf(Mid(reply, p + 41, 10));
    r.lines.push_back(l);
  }
  return r;
}

// One line of a Tickvault report page as the history task's Tickvault reader
// takes it: after a CR whose third character is "/" (after "Cls/Bid").
struct TickvaultLineReading {
  std::string date;
  bool voided = false;      // "*" in the 4 characters from the date's last
  bool holiday = false;     // "HOL" within the line
  bool not_traded = false;  // "NOT TRADED" within the line
  bool no_close = false;    // "NA" within the line and a close of 0
  bool has_na = false;      // "NA" within the line
  double volume = 0;        // divided by 100, as stored
  double high = 0, low = 0, close = 0;
};

inline std::vector<TickvaultLineReading> ReadTickvaultPage(const std::string& reply) {
  std::vector<TickvaultLineReading> lines;
  const int32_t start = Pos(reply, "Cls/Bid");
  if (start == 0) return lines;
  for (int32_t p = NextCr(reply, start); p != 0; p = NextCr(reply, p)) {
    if (Mid(reply, p + 3, 1) != "/") continue;
    int32_t e = NextCr(reply, p);
    if (e == 0) e = static_cast<int32_t>(reply.size()) + 1;
    const std::string text = Mid(reply, p, e - p);
    TickvaultLineReading l;
    l.date = Mid(reply, p + 1, 8);
    l.voided = Mid(reply, p + 8, 4).find('*') != std::string::npos;
    l.holiday = text.find("HOL") != std::string::npos;
    l.not_traded = text.find("NOT TRADED") != std::string::npos;
    l.has_na = text.find("NA") != std::string::npos;
    l.close = NumberOf(Mid(reply, p + 56, 12));
    l.no_close = l.has_na && std::fabs(l.close) < 0.001;
    l.high = NumberOf(Mid(reply, p + 28, 14));
    l.low = NumberOf(Mid(reply, p + 42, 14));
    l.volume = NumberOf(Mid(reply, p + 15, 11)) / 100;
    lines.push_back(l);
  }
  return lines;
}

// A futures history page as the futures pass reads it: the page header (FS)
// with its last-page mark, the price and decimal codes of the first record,
// then each record (GS) with its date and the tagged fields found before the
// next record.
struct FuturesRecordReading {
  std::string date;  // mm/dd/yy from the yymmdd after the "D" (read as "x")
  bool has[7] = {};  // :H :L :S :O :P :V :I
  double value[7] = {};
};

struct FuturesPageReading {
  int32_t header = 0;  // the FS
  bool last = false;   // "E" 8 characters after the FS
  char code = 0;
  double divisor = 1;
  std::vector<FuturesRecordReading> records;
};

inline constexpr char kFuturesTags[] = "HLSOPVI";

inline FuturesPageReading ReadFuturesPage(std::string reply) {
  FuturesPageReading r;
  r.header = Pos(reply, "\x1c");
  if (r.header == 0) return r;
  r.last = Mid(reply, r.header + 8, 1) == "E";
  int32_t g = Pos(reply, "\x1d", r.header);
  if (g == 0) return r;
  r.code = Mid(reply, g + 1, 1)[0];
  if (r.code == '0') {
    const char second = Mid(reply, g + 2, 1)[0];
    int n = static_cast<int>(second) - 65;
    if (n < 0) n = (second - '0') + 25;
    r.divisor = std::pow(10.0, n % 8);
  }
  for (size_t i = static_cast<size_t>(g - 1); i < reply.size(); ++i) {
    if (reply[i] == 'D') reply[i] = 'x';
  }
  for (; g != 0;) {
    const int32_t next = Pos(reply, "\x1d", g + 1);
    const std::string record = Mid(reply, g, (next == 0 ? static_cast<int32_t>(reply.size()) + 1 : next) - g);
    FuturesRecordReading rec;
    const size_t x = record.find('x');
    if (x != std::string::npos && x + 7 <= record.size()) {
      const std::string ymd = record.substr(x + 1, 6);
      rec.date = ymd.substr(2, 2) + "/" + ymd.substr(4, 2) + "/" + ymd.substr(0, 2);
    }
    for (int t = 0; t < 7; ++t) {
      const std::string tag = std::string(":") + kFuturesTags[t];
      const size_t at = record.find(tag);
      if (at == std::string::npos) continue;
      rec.has[t] = true;
      rec.value[t] = t < 5 ? DecodedPrice(record, r.code, static_cast<int32_t>(at + 2), r.divisor)
                           : NumberOf(record.substr(at + 2));
    }
    r.records.push_back(rec);
    g = next;
  }
  return r;
}

}  // namespace qmhost::readers

#endif  // QM_HOST_HISTORY_READERS_H_
