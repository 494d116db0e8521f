#include "tests/harness/host_line.h"

#include <limits>

#include "host/service/databases.h"

namespace qm::harness {

namespace {

// Follows the program's opening and closing of the line.
void Follow(FakePlatform& fake, HostLine& host) {
  if (fake.line_closes != host.closes_seen) {
    host.closes_seen = fake.line_closes;
    host.live = false;
  }
  if (fake.line_opens != host.opens_seen && fake.LineIsOpen()) {
    host.opens_seen = fake.line_opens;
    qmhost::LineOpen(host.line, &host.options.config, host.options.pace_baud);
    host.live = true;
  }
}

void TakeNotes(HostLine& host) {
  for (std::string& n : qmhost::LineTakeNotes(host.line)) host.notes.push_back(std::move(n));
}

}  // namespace

std::unique_ptr<HostLine> MakeHost(const std::vector<std::string>& args, std::string& error) {
  auto host = std::make_unique<HostLine>();
  std::vector<std::string> all = {"--stdio"};
  all.insert(all.end(), args.begin(), args.end());
  if (!qmhost::ParseOptions(all, host->options, error)) return nullptr;
  qmhost::DatabaseSettings databases;
  databases.today = host->options.today;
  databases.unavailable = host->options.unavailable;
  databases.technical_difficulty = host->options.technical_difficulty;
  if (!qmhost::InstallDatabases(host->options.seed, host->options.data_dir, databases,
                                host->options.config.service, error)) {
    return nullptr;
  }
  return host;
}

void PlugIn(FakePlatform& fake, HostLine& host) {
  fake.peer = [&host](FakePlatform& f, const std::string& text) {
    Follow(f, host);
    if (!host.live) return;
    qmhost::LineReceive(host.line, text, f.elapsed);
    TakeNotes(host);
  };
  fake.peer_run = [&host](FakePlatform& f) {
    Follow(f, host);
    if (!host.live) return;
    qmhost::LineTick(host.line, f.elapsed);
    std::string out = qmhost::LineTakeOutput(host.line, f.elapsed);
    TakeNotes(host);
    if (!out.empty()) f.Deliver(out);
  };
  fake.peer_due = [&host](FakePlatform& f) {
    Follow(f, host);
    if (!host.live) return std::numeric_limits<double>::infinity();
    return std::min(qmhost::LineNextTimer(host.line), qmhost::LineNextOutput(host.line));
  };
}

}  // namespace qm::harness
