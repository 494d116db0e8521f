// The history update rules: what becomes of the rows of an issue's columns
// once an entry's pages are read (which rows count, how "not traded" days and
// half-filled rows are mended, which rows are written), and how the entry is
// moved on in the task record afterwards: its to day, from day, marker byte
// and whether it is finished. The row rules differ by database.
#ifndef QM_HISTORY_UPDATE_RULES_H_
#define QM_HISTORY_UPDATE_RULES_H_

#include <cstdint>
#include <string>

#include "history/history_state.h"

namespace qm {

// A value of HistoryColumns::stored beside kRowLoaded (platform/
// price_history.h): a "not traded" row already mended, which counts whatever
// its low.
inline constexpr uint8_t kRowSettled = 2;

// The futures roots and indexes whose history reaches back beyond the
// futures database: their entries stay pending for TICKVAULT until the stored
// history reaches their from day. Three letters each.
inline constexpr char kIndexSymbolList[] =
    "JVCCRYXCIBIYCMPINDTRNUTLFNCXAUADRXIIMBYXMIMIYXOCNHBNYAXOIRUARUIRUTOEXSPXIRXLTXDXYUTYXVAXVL";

// What settling the rows gave: the rows that count, and of those the rows
// written, with their first and last days.
struct SettledRows {
  int32_t counted = 0;
  int32_t written = 0;
  int16_t first_counted = 0;
  int16_t first_written = 0;
  int16_t last_written = 0;
};

// Applies the row rules of task.db to every row in order. A row counts when
// it has a day after append_after (in AppendMode the rows of the stored days
// are in the file already) and (futures) always, (the others) when its low
// is not 0 or it holds a loaded record. Quote history and averages: a "not traded" row
// (low -1) takes the close of the nearest earlier row with one (row 0 the
// nearest later) as high, low and close, volume 0; a row with high and low
// but no close gets the lower as close. TICKVAULT: a "not traded" row takes
// the nearest earlier close from row 1 on (rows 0 and 1 find none: such a
// day is not written, and the issue is noted "N"), and high and low are
// widened to the close; only rows with a close (or loaded) are written. When image is given, the written rows' records are appended to it.
SettledRows SettleRows(HistoryTask& task, std::string* image);

// Settles the rows and sets the issue record's count (the stored count plus
// the written rows in AppendMode, else the written rows) and, when a row was
// written, its last day and (unless in AppendMode) its first day, from the
// rows written. Returns the settled rows; image as for SettleRows.
SettledRows MergeEntry(HistoryTask& task, std::string* image = nullptr);

// A quote-history entry that began on an empty file and did not finish (a
// negative error value, or the database unavailable) keeps nothing of its
// pages: its rows are dropped and it is put back as it stood. A split notice
// adjusts the lines before it only for a file that held nothing, so its next
// run, on a file that still holds nothing, adjusts as one unbroken fetch
// would have; with this entry's records in the file it would leave the rest
// as traded. True when it did. Runs before MergeEntry.
bool DropUnfinishedFirstFetch(HistoryTask& task);

// Moves a quote-history or averages entry on after its pages: its to day to
// the earliest day its own pages delivered with a price (its from day when
// that is earlier); finished (unless the
// database was unavailable, or the error value is negative) when that day is
// within 15 days (180 for monthly) of the from day, or nothing was delivered
// though a round ran.
void MoveOnQuoteEntry(HistoryTask& task);

// Moves a futures entry on after its pages: after a negative error value it
// stays as it was (it is fetched again whole); else its to day becomes the
// day before the first counted row (0 when none), its marker 254, and it is
// finished when its first day is within 15 days of its from day, its state is
// "V", or its symbol is no index of kIndexSymbolList. A "V" entry whose first
// day lies more than a day after the first trading day from its from day on
// is noted "l".
void MoveOnFuturesEntry(HistoryTask& task, const SettledRows& rows);

// Moves a TICKVAULT entry on after its pages: with data received and the last
// day read a trading day after the column origin, its from day becomes that
// day and its marker 255. After a negative error value it stays as it was.
void MoveOnTickvaultEntry(HistoryTask& task);

}  // namespace qm

#endif  // QM_HISTORY_UPDATE_RULES_H_
