#include "host/market/price_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace qmhost {

namespace {

constexpr size_t kMaxDecimals = 4;

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    fields.push_back(Trim(std::string_view(line).substr(start, comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

bool ParsePrice(const std::string& text, double& value, size_t& decimals) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0) return false;
  const size_t point = text.find('.');
  decimals = point == std::string::npos ? 0 : text.size() - point - 1;
  return true;
}

bool ParseCount(const std::string& text, int64_t& value) {
  if (text.empty()) {
    value = 0;
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || v > 9e15) return false;
  value = static_cast<int64_t>(std::llround(v));
  return true;
}

bool LoadFile(const std::filesystem::path& path, PriceFile& file, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::string line;
  int number = 0;
  size_t decimals = 2;
  auto fail = [&](const std::string& what) {
    error = path.string() + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (Trim(line).empty()) continue;
    std::vector<std::string> f = SplitFields(line);
    if (number == 1) {
      std::string header;
      for (char c : Trim(line)) {
        if (c != ' ') header += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      if (header != "date,open,high,low,close,volume,open_interest")
        return fail("the header must be date,open,high,low,close,volume,open_interest");
      continue;
    }
    if (f.size() != 7) return fail("seven fields expected");
    Bar b;
    if (!ParseIsoDate(f[0], b.day)) return fail("the date is not yyyy-mm-dd: \"" + f[0] + "\"");
    double* prices[] = {&b.open, &b.high, &b.low, &b.close};
    for (int i = 0; i < 4; ++i) {
      size_t d = 0;
      if (!ParsePrice(f[1 + i], *prices[i], d)) return fail("not a price: \"" + f[1 + i] + "\"");
      decimals = std::max(decimals, d);
    }
    if (!ParseCount(f[5], b.volume)) return fail("not a volume: \"" + f[5] + "\"");
    if (!ParseCount(f[6], b.open_interest)) return fail("not an open interest: \"" + f[6] + "\"");
    file.bars.push_back(b);
  }
  if (number == 0) {
    ++number;
    return fail("the file is empty");
  }
  std::sort(file.bars.begin(), file.bars.end(), [](const Bar& a, const Bar& b) { return a.day < b.day; });
  for (size_t i = 1; i < file.bars.size(); ++i) {
    if (file.bars[i].day == file.bars[i - 1].day) {
      number = 0;
      error = path.string() + ": the date " + SlashDate(file.bars[i].day) + " is given twice";
      return false;
    }
  }
  file.decimals = static_cast<int>(std::min(decimals, kMaxDecimals));
  return true;
}

}  // namespace

bool LoadPriceFiles(const std::string& dir, Market& market, std::string& error) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : it) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".csv" && entry.is_regular_file(ec)) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::string symbol = path.stem().string();
    for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    PriceFile file;
    if (!LoadFile(path, file, error)) return false;
    market.files[symbol] = std::move(file);
  }
  market.from_files = true;
  return true;
}

}  // namespace qmhost
