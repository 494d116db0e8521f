// hub quotes DIR [--csv | --json]: the last quotes.dat and headline.dat.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/quotes_view.h"
#include "quotes/headlines.h"
#include "quotes/quotes_file.h"

namespace hub {

// Adds the subcommand to app and leaves the work to its callback, which runs when the command line
// names it. The quotes file is required, the headline file optional, and one of three output forms
// is chosen.
void AddQuotesCommand(CLI::App& app, Hub& hub) {
  struct Options {
    std::string dir;
    bool csv = false, json = false;
  };
  // The parser writes into these fields after this function has returned, so the callback's copy
  // of the pointer keeps them alive. hub is captured by reference and must outlive the parsing.
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand(
      "quotes", "prints the last quotes.dat (type, issue, the values) and headline.dat");
  cmd->add_option("DIR", o->dir, "the package folder")->required();
  CLI::Option* csv = cmd->add_flag(
      "--csv", o->csv,
      "the quotes as CSV (RFC 4180, CR LF): type, issue, status, news, last, change, open, high, "
      "low, close, volume, open_interest, yield, pe, date, quote_date (no headlines)");
  cmd->add_flag("--json", o->json, "the quotes and the headlines as one JSON document")
      ->excludes(csv);
  cmd->callback([o, &hub] {
    const std::string quotes_path = o->dir + "/" + qm::kQuotesFile;
    std::string quotes;
    if (!ReadWholeFile(quotes_path, quotes)) {
      hub.Fail(kExitNotDone, quotes_path + ": none yet; a quote task writes it");
      return;
    }
    if (o->csv) {
      PrintQuotesCsv(hub.out, quotes);
      return;
    }
    std::string headlines;
    const bool have_headlines = ReadWholeFile(o->dir + "/" + qm::kHeadlineFile, headlines);
    if (o->json) {
      // A null pointer tells a missing headline file from one that is there but empty.
      hub.out << QuotesJson(quotes, have_headlines ? &headlines : nullptr).dump(2) << "\n";
      return;
    }
    PrintQuotesTable(hub.out, quotes);
    if (have_headlines) {
      hub.out << "\nheadlines (headline.dat):\n";
      for (char c : headlines) {
        // Carriage returns are dropped, so a line stored with CR LF prints with LF alone.
        if (c != '\r') hub.out << c;
      }
    } else {
      // headline.dat is written only when an issue flagged for news had some.
      hub.out << "\nno headlines today (no issue flagged for news had any)\n";
    }
  });
}

}  // namespace hub
