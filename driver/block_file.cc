#include "driver/block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// kRecord is stored as text like kText but has a fixed length; kList is an array of fixed-length
// strings.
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
  // The caller makes sure that i is inside s. On success i moves past the whole sequence; on
  // failure it stays put.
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
  // Each continuation byte adds six bits: for C3 A9 the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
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
  return v.is_string() && FromJsonText(v.get_ref<const std::string&>(), out);
}

bool ReadInteger(const Json& v, int16_t& out) {
  // A number written with a fraction, such as 1.0, is a float to the parser and is refused here.
  if (!v.is_number_integer()) return false;
  const auto n = v.get<int64_t>();
  if (n < INT16_MIN || n > INT16_MAX) return false;
  out = static_cast<int16_t>(n);
  return true;
}

// Completes the "must be" message of ParseBlock. The lengths 71 and 20 are typed out, so they have
// to follow kIssueRecordLength and kIssueEntryLength, which the check itself uses.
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

// Compares the decoded values and not their JSON, so a different spelling of the same string in
// the file does not count as a change.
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
  std::string key;
  // The last string, as a span of text: the issue list alone is thousands.
  size_t string_start = 0, string_end = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        string_end = i;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      string_start = i + 1;
    } else if (c == ':' && depth == 1) {
      key = text.substr(string_start, string_end - string_start);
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

constexpr bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The escapes JSON writes as a backslash and a letter: {letter, byte}.
constexpr std::pair<char, char> kJsonEscapes[] = {{'"', '"'},  {'\\', '\\'}, {'b', '\b'}, {'f', '\f'},
                                                  {'n', '\n'}, {'r', '\r'},   {'t', '\t'}};

// The key of the block's one list field.
const char* ListKey() {
  for (const Field& f : Fields())
    if (f.kind == Kind::kList) return f.name;
  return "";
}

// Moves i past the string that opens at text[i]; false when it never ends.
// escapes tells whether it held any.
bool SkipString(const std::string& text, size_t& i, bool& escapes) {
  escapes = false;
  for (++i; i < text.size(); ++i) {
    if (text[i] == '"') return true;
    if (text[i] == '\\') {
      escapes = true;
      ++i;
    }
  }
  return false;
}

// The span [begin, end) of the array that is the value of the top-level key
// name, when the key is there once and spelt without escapes; false when it
// is not, or when the text is too odd to tell (the full parse then decides).
bool TopLevelArray(const std::string& text, std::string_view name, size_t& begin, size_t& end) {
  int depth = 0;
  int found = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == '"') {
      const size_t start = i + 1;
      bool escapes = false;
      if (!SkipString(text, i, escapes)) return false;
      if (depth != 1) continue;
      size_t j = i + 1;
      while (j < text.size() && IsJsonSpace(text[j])) ++j;
      if (j >= text.size() || text[j] != ':') continue;  // a value, not a key
      // A key spelt with escapes might be the name itself.
      if (escapes) return false;
      if (std::string_view(text).substr(start, i - start) != name) continue;
      for (++j; j < text.size() && IsJsonSpace(text[j]);) ++j;
      if (j >= text.size() || text[j] != '[' || ++found > 1) return false;
      int nested = 0;
      size_t k = j;
      for (; k < text.size(); ++k) {
        if (text[k] == '"') {
          if (!SkipString(text, k, escapes)) return false;
        } else if (text[k] == '[' || text[k] == '{') {
          ++nested;
        } else if ((text[k] == ']' || text[k] == '}') && --nested == 0) {
          break;
        }
      }
      if (k >= text.size()) return false;
      begin = j;
      end = k + 1;
      i = k;
    }
  }
  return found == 1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a JSON array of strings of exactly length characters U+0000 to
// U+00FF into list, as bytes. False for anything else (numbers, other
// lengths, a byte JSON does not allow), which the full parse then judges.
bool ReadByteList(std::string_view a, size_t length, std::vector<std::string>& list) {
  size_t i = 0;
  const auto skip = [&] {
    while (i < a.size() && IsJsonSpace(a[i])) ++i;
  };
  skip();
  if (i >= a.size() || a[i++] != '[') return false;
  skip();
  if (i < a.size() && a[i] == ']') return i + 1 == a.size();
  for (;;) {
    if (i >= a.size() || a[i++] != '"') return false;
    std::string entry;
    entry.reserve(length);
    for (;;) {
      // Plain characters go over a stretch at a time.
      size_t plain = i;
      while (plain < a.size()) {
        const auto b = static_cast<unsigned char>(a[plain]);
        if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
        ++plain;
      }
      entry.append(a.data() + i, plain - i);
      i = plain;
      if (i >= a.size()) return false;
      const auto b = static_cast<unsigned char>(a[i++]);
      if (b == '"') break;
      if (b < 0x20) return false;
      if (b == '\\') {
        if (i >= a.size()) return false;
        const char letter = a[i++];
        if (letter == 'u') {
          if (i + 4 > a.size()) return false;
          int v = 0;
          for (int k = 0; k < 4; ++k) {
            const int h = HexValue(a[i++]);
            if (h < 0) return false;
            v = v * 16 + h;
          }
          if (v > 0xFF) return false;
          entry += static_cast<char>(v);
        } else if (letter == '/') {
          entry += '/';  // read, never written
        } else {
          const auto* e = std::find_if(std::begin(kJsonEscapes), std::end(kJsonEscapes),
                                       [letter](const auto& x) { return x.first == letter; });
          if (e == std::end(kJsonEscapes)) return false;
          entry += e->second;
        }
      } else if (b < 0x80) {
        entry += static_cast<char>(b);
      } else if ((b == 0xC2 || b == 0xC3) && i < a.size() &&
                 (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80) {
        entry += static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(a[i++]) & 0x3F));
      } else {
        return false;
      }
    }
    if (entry.size() != length) return false;
    list.push_back(std::move(entry));
    skip();
    if (i >= a.size()) return false;
    const char c = a[i++];
    if (c == ']') return i == a.size();
    if (c != ',') return false;
    skip();
  }
}

}  // namespace

// Each byte stands for the character of the same number, so the result is valid UTF-8 whatever the
// bytes are: 0xE9 becomes C3 A9.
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
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    bytes = utf8;
    return true;
  }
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
  // The issue list may hold thousands of entries, each a plain string of
  // bytes: it is read here, several times faster than the JSON library reads
  // it, and the library reads the rest with an empty list in its place. A
  // list this cannot read, or a rest the library refuses, goes to the
  // library whole, which judges and words the error as always.
  const char* list_name = ListKey();
  std::vector<std::string> fast_list;
  bool fast = false;
  Json parsed;
  size_t begin = 0, end = 0;
  if (TopLevelArray(text, list_name, begin, end) &&
      ReadByteList(std::string_view(text).substr(begin, end - begin), kIssueEntryLength,
                   fast_list)) {
    try {
      parsed = Json::parse(text.substr(0, begin) + "[]" + text.substr(end));
      fast = parsed.is_object();
    } catch (const Json::exception&) {
      fast = false;
    }
  }
  if (!fast) fast_list.clear();
  try {
    if (!fast) parsed = Json::parse(text);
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
        if (fast) {
          ok = true;
          out.*std::get<2>(f.member) = std::move(fast_list);
          break;
        }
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

// On failure neither block nor file is changed, and a leftover temporary copy is not removed
// either.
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
  // The baseline that BlockText compares with, taken before the program changes anything in block.
  f.loaded = block;
  // Keeps the permission bits and drops the file type: 0100640 becomes 0640.
  f.mode = st.st_mode & 07777;
  file = std::move(f);
  // A write-back killed before its rename leaves its copy of the block, with
  // the password in it, beside the block.
  const std::string leftover = TemporaryPathFor(path);
  struct stat lt {};
  // lstat looks at the name itself, so a link or a directory of that name is left alone.
  if (::lstat(leftover.c_str(), &lt) == 0 && S_ISREG(lt.st_mode)) ::unlink(leftover.c_str());
  return true;
}

namespace {

// A string as the JSON library's dump writes it (UTF-8 kept, controls
// escaped), so that the text comes out the same byte for byte.
void AppendDumpedString(std::string& out, const std::string& s) {
  const auto escaped = [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
  };
  out += '"';
  for (auto it = s.begin(); it != s.end();) {
    const auto next = std::find_if(it, s.end(), escaped);
    out.append(it, next);
    if (next == s.end()) break;
    const char c = *next;
    const auto* e = std::find_if(std::begin(kJsonEscapes), std::end(kJsonEscapes),
                                 [c](const auto& x) { return x.second == c; });
    if (e != std::end(kJsonEscapes)) {
      out += '\\';
      out += e->first;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += hex;
    }
    it = next + 1;
  }
  out += '"';
}

bool AllStrings(const Json& list) {
  return list.is_array() &&
         std::all_of(list.begin(), list.end(), [](const Json& v) { return v.is_string(); });
}

}  // namespace

std::string BlockText(const BlockFile& file, const SharedBlock& block) {
  // The issue list may hold thousands of entries, and the library's writer
  // costs several times what a plain loop does for each: the list is left
  // empty in the object and written in its place afterwards, from the
  // block's bytes, as the library would write it. (A list the block file
  // held is the block's own, or it differs and is written anew.)
  const char* list_name = ListKey();
  Json json = Json::object();
  bool write_list = false;
  if (file.json.is_object()) {
    for (auto it = file.json.begin(); it != file.json.end(); ++it) {
      if (it.key() == list_name && AllStrings(it.value())) {
        write_list = true;
        json[it.key()] = Json::array();
      } else {
        json[it.key()] = it.value();
      }
    }
  } else {
    json = file.json;
  }
  for (const Field& f : Fields()) {
    if (SameValue(block, file.loaded, f)) continue;
    if (f.kind == Kind::kList && json.is_object()) {
      write_list = true;
      json[f.name] = Json::array();
    } else {
      json[f.name] = ToJson(block, f);
    }
  }
  std::string text = json.dump(2);
  if (write_list && !block.IssueList.empty()) {
    const std::string empty = std::string("\n  \"") + list_name + "\": []";
    // A raw line end is never inside a JSON string, so this is the key at
    // the top level.
    const size_t at = text.find(empty);
    if (at == std::string::npos) {
      for (const Field& f : Fields())
        if (f.kind == Kind::kList) json[f.name] = ToJson(block, f);
      return json.dump(2) + "\n";
    }
    std::string written = "[";
    written.reserve(block.IssueList.size() * 30 + 8);
    for (size_t i = 0; i < block.IssueList.size(); ++i) {
      written += i == 0 ? "\n    " : ",\n    ";
      AppendDumpedString(written, ToJsonText(block.IssueList[i]));
    }
    written += "\n  ]";
    text.replace(at + empty.size() - 2, 2, written);
  }
  return text + "\n";
}

// Until the rename succeeds the old block stays in place untouched, so a failure at any step loses
// only the new values.
bool SaveBlock(const BlockFile& file, const SharedBlock& block, std::string& error) {
  const std::string text = BlockText(file, block);
  const std::string tmp = TemporaryPathFor(file.path);
  // One known name, so that the next run finds a copy a kill left behind; it
  // is made anew (a leftover, or anything planted there, goes first) and
  // never through a link.
  ::unlink(tmp.c_str());
  // O_EXCL makes the open fail if the name has come back since the unlink. Mode 0600 keeps the
  // copy private until fchmod sets the final mode.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = file.path + ": cannot write the block back: " + std::strerror(errno);
    return false;
  }
  // The block holds the password: never readable by others.
  const mode_t mode = static_cast<mode_t>(file.mode) & ~static_cast<mode_t>(S_IRWXO);
  // Unlike the mode given to open, this one is not cut by the umask. A block of mode 0644 comes
  // back as 0640.
  bool ok = ::fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    // write may take only part of the text, so the loop goes on from done; an interrupted call is
    // simply repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the block's name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  // close comes first in the expression so that the descriptor is released even when an earlier
  // step failed.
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
