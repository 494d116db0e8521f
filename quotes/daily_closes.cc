#include "quotes/daily_closes.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "line/reply_text.h"
#include "line/status.h"
#include "line/wait.h"
#include "platform/dates.h"
#include "quotes/quotes_file.h"
#include "quotes/request_exchange.h"
#include "run/fixed_field.h"

namespace qm {

namespace {

constexpr int16_t kEntryLineLimit = 40;
constexpr int16_t kMenuLineLimit = 20;
constexpr int16_t kSymbolLineLimit = 60;
constexpr double kNotFoundWait = 10;
// The date of a daily line may be indented by up to this many characters.
constexpr int kMaxDateIndent = 4;
constexpr size_t kRejectedCodeLength = 9;

bool HasSymbolLeft(std::string_view list, size_t pos) {
  return pos < list.size() && list.find_first_not_of(' ', pos) != std::string_view::npos;
}

// Walks the database's opening pages up to the symbol prompt; false when the
// dialogue ended on the way.
bool OpenDailyReport(Run& run, QuoteTask& task) {
  // From the request on, the service may be in TICKVAULT, which takes no
  // other database's requests: whatever follows enters its own again.
  task.database = Database::kTickvault;
  if (!MakeRequest(run, task, "//TICKVAULT", kEntryLineLimit, RequestForm::kEntry)) return false;
  if (!Holds(task.reply, "FOR DETAILS")) {
    task.run_status = kRunNoTickvault;
    return false;
  }
  if (!MakeRequest(run, task, "2", kMenuLineLimit, RequestForm::kEntry)) return false;
  if (Holds(task.reply, "aily") && !MakeRequest(run, task, "D", kMenuLineLimit, RequestForm::kOnce))
    return false;
  if (Holds(task.reply, "End Date") &&
      !MakeRequest(run, task, "1," + task.quote_date, kMenuLineLimit, RequestForm::kOnce))
    return false;
  return true;
}

// Brings the dialogue back to the symbol prompt after a rejected symbol,
// showing nothing; these waits leave the run status alone, but for Esc,
// which stops the pass as in any other wait.
void SettleRejected(Run& run, QuoteTask& task, const std::string& symbol) {
  auto gather = [&](double idle) {
    TakeReply(task, GatherReply(run, kSymbolLineLimit, idle));
    if (task.wait_status == kReplyEsc) task.run_status = kRunEsc;
    return task.run_status == kRunGoOn;
  };
  if (Holds(task.reply, "Invalid")) {
    SendText(run, task.handler, symbol);
    gather(kReplyIdleSeconds);
  } else if (Holds(task.reply, "not found")) {
    if (gather(kNotFoundWait)) {
      SendText(run, task.handler, "");
      gather(kReplyIdleSeconds);
    }
  }
  ShowStatus(run, kStatusBox);
}

}  // namespace

DailyLine WriteDailyCloseLine(Run& run, QuoteTask& task, int32_t h) {
  const std::string& reply = task.reply;
  int32_t l = NextCr(reply, h);
  if (l != 0) l = NextCr(reply, l);
  if (l == 0) return DailyLine::kNone;
  for (int steps = 0; CharAt(reply, l + 3) != '/' && steps < kMaxDateIndent; ++steps) ++l;
  if (CharAt(reply, l + 3) != '/') return DailyLine::kNone;

  ColumnLine line = MarkedLine(CodeFieldOf(run, task.i).substr(0, 9));
  if (task.quote_day > DateToDay(Mid(reply, l + 1, 8))) {
    Append(line, kDateNotAvailable);
  } else {
    PutAt(line, 32, TrimLeading(Mid(reply, l + 30, 10)));
    PutAt(line, 42, TrimLeading(Mid(reply, l + 44, 10)));
    PutAt(line, 52, TrimLeading(Mid(reply, l + 58, 10)));
    PutAt(line, 62, DecimalText(ParseNumber(Mid(reply, l + 15, 11)) / 100.0));
  }
  return WriteQuotesLine(run, task, line.text, task.i) ? DailyLine::kWritten : DailyLine::kLost;
}

void PriceDailyCloses(Run& run, QuoteTask& task) {
  const int32_t batch_end = task.batch_start + task.batch_size;
  if (OpenDailyReport(run, task)) {
    const std::string list = task.batch_text.substr(std::min<size_t>(1, task.batch_text.size()));
    size_t pos = 0;
    while (task.run_status == kRunGoOn && Holds(task.reply, "ssue:") && HasSymbolLeft(list, pos) &&
           task.i < batch_end) {
      size_t end = list.find(' ', pos);
      if (end == std::string::npos) end = list.size();
      const std::string symbol(TrimLeading(std::string_view(list).substr(pos, end - pos)));
      pos = std::min(end + 1, list.size());

      if (!MakeRequest(run, task, symbol, kSymbolLineLimit, RequestForm::kOnce)) {
        // A page that came far enough still prices its issue, which then
        // counts as done so that a continuation does not price it twice.
        const int32_t h = Find(task.reply, "Cls/Bid");
        if (h > 0 && WriteDailyCloseLine(run, task, h) == DailyLine::kWritten) ++task.i;
        break;
      }
      const int32_t h = Find(task.reply, "Cls/Bid");
      const bool no_pricing = Holds(task.reply, "No pricing av");
      if (no_pricing || Holds(task.reply, "not found") || Holds(task.reply, "invalid") ||
          Holds(task.reply, "Invalid")) {
        const std::string code = FixedField("W" + symbol, kRejectedCodeLength);
        if (!WriteQuotesLine(run, task, NoteLine(code, no_pricing ? kNoPricing : kSymbolInError),
                             task.i))
          break;
        if (!no_pricing) SettleRejected(run, task, symbol);
      } else {
        const DailyLine line = h > 0 ? WriteDailyCloseLine(run, task, h) : DailyLine::kNone;
        if (line == DailyLine::kLost) break;
        if (line == DailyLine::kNone) PassOver(run, task, task.i, kNoteNoPricing);
      }
      ++task.i;
    }
  }
  // Issues of the batch that the dialogue never reached are passed over
  // (TICKVAULT did not lead to them); those after the batch make the next one.
  if (task.run_status >= 0) {
    for (; task.i < batch_end; ++task.i) PassOver(run, task, task.i, kNoteNoTickvault);
  }
  task.batch_text.clear();
}

}  // namespace qm
