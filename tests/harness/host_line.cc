#include "tests/harness/host_line.h"

#include <algorithm>
#include <limits>

#include "host/service/databases.h"

namespace qm::harness {

namespace {

// Follows the program's opening and closing of the line.
void Follow(FakePlatform& fake, HostLine& host) {
  // Closes are taken before opens, so a close and reopen between two callbacks ends the old call
  // and then starts a fresh session. In the other order the new session would be marked dead.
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

// How often a burst of random bytes comes, how long one is, and the pause
// between two bytes of a drip (under the 40-second idle time-out of a reply).
constexpr double kBurstEvery = 0.05;
constexpr int kBurstBytes = 48;
constexpr double kDripEvery = 25;

void TakeNotes(HostLine& host) {
  for (std::string& n : qmhost::LineTakeNotes(host.line)) {
    if (host.hostility != Hostility::kNone && n.find("no longer answering") != std::string::npos)
      host.hostile = true;
    host.notes.push_back(std::move(n));
  }
}

// The hostile bytes due by now, and when the next are.
std::string HostileBytes(HostLine& host, double now) {
  std::string out;
  while (host.next_hostile <= now) {
    if (host.hostility == Hostility::kDrip) {
      out += static_cast<char>('A' + host.random() % 26);
      host.next_hostile += kDripEvery;
      continue;
    }
    for (int k = 0; k < kBurstBytes; ++k) {
      char c = static_cast<char>(host.random() % 256);
      if (host.hostility == Hostility::kNoCr && c == '\r') c = ' ';
      out += c;
    }
    host.next_hostile += kBurstEvery;
  }
  return out;
}

// splitmix64: a fixed sequence for a seed, the same on every machine.
uint64_t NextDraw(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Hands out to the fake's line in the pieces the cuts make, each after the
// one before it, and never before a piece handed over earlier.
void HandOver(FakePlatform& fake, HostLine& host, std::string out) {
  const LineCuts& c = host.cuts;
  if (c.seed != 0 && c.corrupt > 0) {
    if (host.draw == 0) host.draw = c.seed;
    for (char& ch : out) {
      if (NextDraw(host.draw) % c.corrupt == 0) ch = static_cast<char>(' ' + NextDraw(host.draw) % 95);
    }
  }
  const int32_t number = static_cast<int32_t>(host.outputs.size());
  host.outputs.push_back(out.size());
  std::vector<size_t> cuts;
  if (number == c.chunk && c.at > 0 && c.at < out.size()) cuts.push_back(c.at);
  if (c.seed != 0 && c.mean > 0) {
    if (host.draw == 0) host.draw = c.seed;
    for (size_t i = 1; i < out.size(); ++i) {
      if (NextDraw(host.draw) % c.mean == 0) cuts.push_back(i);
    }
  }
  double at = std::max(fake.elapsed, host.arrivals_end);
  size_t start = 0;
  cuts.push_back(out.size());
  for (size_t end : cuts) {
    fake.Deliver(out.substr(start, end - start), at - fake.elapsed);
    start = end;
    if (end < out.size()) at += c.gap;
  }
  host.arrivals_end = at;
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
    if (host.hostile) {
      if (host.next_hostile == 0) host.next_hostile = f.elapsed;
      out += HostileBytes(host, f.elapsed);
    }
    if (!out.empty()) HandOver(f, host, out);
  };
  fake.peer_due = [&host](FakePlatform& f) {
    Follow(f, host);
    if (!host.live) return std::numeric_limits<double>::infinity();
    const double due = std::min(qmhost::LineNextTimer(host.line), qmhost::LineNextOutput(host.line));
    return host.hostile ? std::min(due, std::max(host.next_hostile, f.elapsed)) : due;
  };
}

void MakeHostile(HostLine& host, Hostility kind, uint32_t seed) {
  host.hostility = kind;
  host.random.seed(seed);
}

}  // namespace qm::harness
