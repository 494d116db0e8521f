// The series a chart of a package's issue draws, read from the package: the
// block names the issue file and the history folder, the price file
// gives the records, the retrieval log autolog.dat in the package folder
// (where qmlink runs) the splits its notes name. `hub chart` and `hub show
// --chart` share it, and the day options they take.
#ifndef QM_HUB_CHART_SOURCE_H_
#define QM_HUB_CHART_SOURCE_H_

#include <cstdint>
#include <string>

#include "hub/chart_data.h"

namespace CLI {
class Validator;
}

namespace hub {

struct ChartRequest {
  std::string dir, name;
  char period = 'D';
  std::string from, to;  // days as ParseDay reads them; empty for the file's first and last
};

// The day number of text written MM/DD/YY, MM/DD/YYYY or YYYY-MM-DD (as hub
// show --csv writes dates); kNoDay for anything else.
int16_t ParseDay(const std::string& text);
// The check of an option that takes such a day.
CLI::Validator DayCheck();

// Reads the request's series. False with one line in error: the block or
// the issue file cannot be read, no issue record has the name and period,
// the record counts no records, its file is missing or empty, or no record
// lies in the range.
[[nodiscard]] bool LoadChartSeries(const ChartRequest& request, ChartSeries& series,
                                   std::string& error);

}  // namespace hub

#endif  // QM_HUB_CHART_SOURCE_H_
