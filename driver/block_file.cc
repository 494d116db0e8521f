#include "driver/block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fstream>
#include <sstream>
#include <variant>
#include <vector>

#include "platform/files.h"

namespace qm {

namespace {

using Json = nlohmann::ordered_json;

enum class Kind : int8_t { kText, kInteger, kRecord, kList };

struct Field {
  const char* name;
  std::variant<std::string SharedBlock::*, int16_t SharedBlock::*,
               std::vector<std::string> SharedBlock::*>
      member;
  Kind kind;
  // The longest text the value may be (kText only): what its use can take.
  // A longer one is refused before the run starts, since a modem string or a
  // phone number is sent a paced character at a time and a megabyte of it
  // would keep an unattended run on line for hours.
  size_t longest = 0;
};

// Bounds of the texts, by use.
constexpr size_t kShortCode = 8;      // a key text, a port number, a speed code, a mark
constexpr size_t kModemString = 80;   // a modem command, a phone entry, a network text
constexpr size_t kPasswordText = 32;  // the longest password the service takes
constexpr size_t kPathText = 4096;    // PATH_MAX
constexpr size_t kMenuText = 255;
constexpr size_t kSystemText = 1024;  // the system's reason with the path it names
constexpr size_t kReplyText = 65536;  // what a wait for text keeps
// The notes a task handed back: an entry or more for each issue of a list
// of up to 32767 issues (a quote task's may be longer), with free texts.
constexpr size_t kNotesText = size_t{1} << 24;
// A history task names each issue record and range in 9 bytes, and the
// issue file numbers its records in 16 bits.
constexpr size_t kTaskRecordText = 2 + 9 * 32767;

// The shared values in their order.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {"AutoRunText", &SharedBlock::AutoRunText, Kind::kText, kMenuText},
      {"AutoRunCount", &SharedBlock::AutoRunCount, Kind::kInteger},
      {"UpdateFlag", &SharedBlock::UpdateFlag, Kind::kInteger},
      {"DataPath", &SharedBlock::DataPath, Kind::kText, kPathText},
      {"LastReply", &SharedBlock::LastReply, Kind::kText, kReplyText},
      {"BackColor", &SharedBlock::BackColor, Kind::kInteger},
      {"Cr", &SharedBlock::Cr, Kind::kText, kShortCode},
      {"AbortMark", &SharedBlock::AbortMark, Kind::kText, kShortCode},
      {"EscKey", &SharedBlock::EscKey, Kind::kText, kShortCode},
      {"NextPageKey", &SharedBlock::NextPageKey, Kind::kText, kShortCode},
      {"RestartKey", &SharedBlock::RestartKey, Kind::kText, kShortCode},
      {"Password", &SharedBlock::Password, Kind::kText, kPasswordText},
      {"Phone1", &SharedBlock::Phone1, Kind::kText, kModemString},
      {"Phone2", &SharedBlock::Phone2, Kind::kText, kModemString},
      {"BaudCode", &SharedBlock::BaudCode, Kind::kText, kShortCode},
      {"ComPort", &SharedBlock::ComPort, Kind::kText, kShortCode},
      {"DialMode", &SharedBlock::DialMode, Kind::kText, kShortCode},
      {"DialPrefix", &SharedBlock::DialPrefix, Kind::kText, kModemString},
      {"ConnectText", &SharedBlock::ConnectText, Kind::kText, kModemString},
      {"HangUpCommand", &SharedBlock::HangUpCommand, Kind::kText, kModemString},
      {"ResetCommand", &SharedBlock::ResetCommand, Kind::kText, kModemString},
      {"HistoryPath", &SharedBlock::HistoryPath, Kind::kText, kPathText},
      {"TaskRecord", &SharedBlock::TaskRecord, Kind::kText, kTaskRecordText},
      {"IssueRecord", &SharedBlock::IssueRecord, Kind::kRecord},
      {"IssueList", &SharedBlock::IssueList, Kind::kList},
      {"KeepWindow", &SharedBlock::KeepWindow, Kind::kInteger},
      {"IssueFile", &SharedBlock::IssueFile, Kind::kText, kPathText},
      {"TelenetHostCommand", &SharedBlock::TelenetHostCommand, Kind::kText, kModemString},
      {"TymnetLoginText", &SharedBlock::TymnetLoginText, Kind::kText, kModemString},
      {"ServiceName", &SharedBlock::ServiceName, Kind::kText, kModemString},
      {"RunOutcome", &SharedBlock::RunOutcome, Kind::kText, kModemString},
      {"LineError", &SharedBlock::LineError, Kind::kText, kSystemText},
      {"LogonError", &SharedBlock::LogonError, Kind::kText, kSystemText},
      {"RunNotes", &SharedBlock::RunNotes, Kind::kText, kNotesText},
  };
  return fields;
}

// Decodes one UTF-8 sequence at i; returns false on a malformed one.
bool NextCodePoint(const std::string& s, size_t& i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = 0;
  if (b < 0x80) {
    cp = b;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    extra = 1;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    extra = 2;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07;
    extra = 3;
  } else {
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size()) return false;
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return true;
}

bool ReadText(const Json& v, std::string& out) {
  return v.is_string() && FromJsonText(v.get<std::string>(), out);
}

bool ReadInteger(const Json& v, int16_t& out) {
  if (!v.is_number_integer()) return false;
  const auto n = v.get<int64_t>();
  if (n < INT16_MIN || n > INT16_MAX) return false;
  out = static_cast<int16_t>(n);
  return true;
}

std::string KindText(Kind kind) {
  switch (kind) {
    case Kind::kText: return "a string of characters U+0000 to U+00FF";
    case Kind::kInteger: return "an integer from -32768 to 32767";
    case Kind::kRecord: return "a string of exactly 71 characters U+0000 to U+00FF";
    case Kind::kList: return "an array of strings of exactly 20 characters U+0000 to U+00FF";
  }
  return "";
}

Json ToJson(const SharedBlock& block, const Field& f) {
  switch (f.kind) {
    case Kind::kText:
    case Kind::kRecord: return ToJsonText(block.*std::get<0>(f.member));
    case Kind::kInteger: return block.*std::get<1>(f.member);
    case Kind::kList: {
      Json list = Json::array();
      for (const std::string& e : block.*std::get<2>(f.member)) list.push_back(ToJsonText(e));
      return list;
    }
  }
  return {};
}

bool SameValue(const SharedBlock& a, const SharedBlock& b, const Field& f) {
  switch (f.kind) {
    case Kind::kText:
    case Kind::kRecord: return a.*std::get<0>(f.member) == b.*std::get<0>(f.member);
    case Kind::kInteger: return a.*std::get<1>(f.member) == b.*std::get<1>(f.member);
    case Kind::kList: return a.*std::get<2>(f.member) == b.*std::get<2>(f.member);
  }
  return false;
}

// "line L, column C" of the byte at position (from 1) in text.
std::string LineAndColumn(const std::string& text, size_t position) {
  const size_t at = std::min(position == 0 ? 0 : position - 1, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Whether no value of text nests deeper than limit arrays and objects; else
// error names the top-level key it happened under. Read before parsing, since
// a parser or writer that recurses would run out of stack on a deep block.
bool NestingWithin(const std::string& text, int limit, std::string& error) {
  int depth = 0;
  bool in_string = false, escaped = false;
  std::string last_string, key;
  size_t string_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        last_string = text.substr(string_start, i - string_start);
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      string_start = i + 1;
    } else if (c == ':' && depth == 1) {
      key = last_string;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) {
        const std::string shown = key.empty() ? "the block" : "key \"" + key + "\"";
        error = shown + " nests deeper than " + std::to_string(limit) + " levels (at " +
                LineAndColumn(text, i + 1) + ")";
        return false;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::string ToJsonText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

bool FromJsonText(const std::string& utf8, std::string& bytes) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    if (!NextCodePoint(utf8, i, cp) || cp > 0xFF) return false;
    out += static_cast<char>(cp);
  }
  bytes = std::move(out);
  return true;
}

bool ParseBlock(const std::string& text, SharedBlock& block, Json& json, std::string& error) {
  if (!NestingWithin(text, kMaxBlockNesting, error)) return false;
  Json parsed;
  try {
    parsed = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error = "not JSON: syntax error at " + LineAndColumn(text, e.byte);
    return false;
  } catch (const Json::exception& e) {
    // A number too large for any value ("92e792") is no syntax error, but
    // the parser refuses it all the same.
    std::string why = e.what();
    if (const size_t at = why.find("] "); at != std::string::npos) why.erase(0, at + 2);
    error = "not JSON: " + why;
    return false;
  }
  if (!parsed.is_object()) {
    error = "not a JSON object";
    return false;
  }
  SharedBlock out;
  for (const Field& f : Fields()) {
    auto it = parsed.find(f.name);
    if (it == parsed.end()) continue;
    bool ok = false;
    switch (f.kind) {
      case Kind::kText: ok = ReadText(*it, out.*std::get<0>(f.member)); break;
      case Kind::kInteger: ok = ReadInteger(*it, out.*std::get<1>(f.member)); break;
      case Kind::kRecord:
        ok = ReadText(*it, out.*std::get<0>(f.member)) &&
             (out.*std::get<0>(f.member)).size() == kIssueRecordLength;
        break;
      case Kind::kList: {
        ok = it->is_array();
        std::vector<std::string> list;
        for (size_t i = 0; ok && i < it->size(); ++i) {
          std::string entry;
          ok = ReadText((*it)[i], entry) && entry.size() == kIssueEntryLength;
          if (ok) list.push_back(std::move(entry));
        }
        if (ok) out.*std::get<2>(f.member) = std::move(list);
        break;
      }
    }
    if (!ok) {
      error = std::string("key \"") + f.name + "\" must be " + KindText(f.kind);
      return false;
    }
    if (f.kind == Kind::kText && (out.*std::get<0>(f.member)).size() > f.longest) {
      error = std::string("key \"") + f.name + "\" is longer than " + std::to_string(f.longest) +
              " characters";
      return false;
    }
  }
  // A path cut short at a NUL byte would name another file than the block
  // says.
  for (const auto& [name, value] : {std::pair{"IssueFile", &out.IssueFile},
                                    std::pair{"DataPath", &out.DataPath},
                                    std::pair{"HistoryPath", &out.HistoryPath}}) {
    if (value->find('\0') != std::string::npos) {
      error = std::string("key \"") + name + "\" must not hold a NUL character";
      return false;
    }
  }
  block = std::move(out);
  json = std::move(parsed);
  return true;
}

bool LoadBlock(const std::string& path, SharedBlock& block, BlockFile& file, std::string& error) {
  struct stat st {};
  std::ifstream in(path, std::ios::binary);
  if (!in || ::stat(path.c_str(), &st) != 0) {
    error = path + ": cannot read the block file: " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  BlockFile f;
  if (!ParseBlock(text.str(), block, f.json, error)) {
    error = path + ": " + error;
    return false;
  }
  f.path = path;
  f.loaded = block;
  f.mode = st.st_mode & 07777;
  file = std::move(f);
  // A write-back killed before its rename leaves its copy of the block, with
  // the password in it, beside the block.
  const std::string leftover = TemporaryPathFor(path);
  struct stat lt {};
  if (::lstat(leftover.c_str(), &lt) == 0 && S_ISREG(lt.st_mode)) ::unlink(leftover.c_str());
  return true;
}

std::string BlockText(const BlockFile& file, const SharedBlock& block) {
  Json json = file.json;
  for (const Field& f : Fields()) {
    if (SameValue(block, file.loaded, f)) continue;
    json[f.name] = ToJson(block, f);
  }
  return json.dump(2) + "\n";
}

bool SaveBlock(const BlockFile& file, const SharedBlock& block, std::string& error) {
  const std::string text = BlockText(file, block);
  const std::string tmp = TemporaryPathFor(file.path);
  // One known name, so that the next run finds a copy a kill left behind; it
  // is made anew (a leftover, or anything planted there, goes first) and
  // never through a link.
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = file.path + ": cannot write the block back: " + std::strerror(errno);
    return false;
  }
  // The block holds the password: never readable by others.
  const mode_t mode = static_cast<mode_t>(file.mode) & ~static_cast<mode_t>(S_IRWXO);
  bool ok = ::fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), file.path.c_str()) == 0;
  if (!ok) {
    error = file.path + ": cannot write the block back: " + std::strerror(errno ? errno : saved);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace qm
