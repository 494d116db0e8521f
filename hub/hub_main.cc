// hub: the stand-in menu program (commands.h).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "hub/commands.h"

int main(int argc, char** argv) {
  hub::Hub hub{std::cout, std::cerr, {}, nullptr};
  std::error_code ec;
  // The error code form does not throw: when the link cannot be read, argv[0], made absolute
  // against the current folder, serves as hub's own path.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  hub.self = ec ? std::filesystem::absolute(argv[0]).string() : self.string();
  const int status = hub::HubMain(std::vector<std::string>(argv + 1, argv + argc), hub);
  std::cout.flush();
  return status;
}
