/*
 * Gives a run its line trace by opening the file, building the LineTrace that writes to it and
 * attaching that to the platform; destruction undoes the three in reverse.
 */
#include "platform/trace_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace qm {

namespace {

std::string WallClockNow() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &local);
  return buf;
}

}  // namespace

// Detach first: the platform was given a raw pointer to the trace, and the trace's writer holds
// the raw FILE, so each user goes before what it uses.
TraceFile::~TraceFile() {
  if (platform_ != nullptr) AttachTrace(*platform_, nullptr);
  trace_.reset();
  if (file_ != nullptr) std::fclose(file_);
}

bool TraceFile::Open(const std::string& path, Platform& p, const std::string& about,
                     std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0 || (file_ = ::fdopen(fd, "a")) == nullptr) {
    error = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  std::FILE* f = file_;
  trace_ = std::make_unique<LineTrace>(
      [f](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fflush(f);
      },
      [&p] { return p.Clock(); }, WallClockNow(), about);
  platform_ = &p;
  AttachTrace(p, trace_.get());
  return true;
}

}  // namespace qm
