// The block file reader: any text is refused with a message naming the
// problem, or read; what is read, written back and read again gives the same
// values, and writing back a block nobody changed gives the same values too;
// the issue list is what the JSON library reads.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/block_file.h"
#include "fuzz/fuzz_check.h"

namespace {

bool SameValues(const qm::SharedBlock& a, const qm::SharedBlock& b) {
  return a.AutoRunText == b.AutoRunText && a.AutoRunCount == b.AutoRunCount &&
         a.UpdateFlag == b.UpdateFlag && a.DataPath == b.DataPath && a.LastReply == b.LastReply &&
         a.BackColor == b.BackColor && a.Cr == b.Cr && a.AbortMark == b.AbortMark &&
         a.EscKey == b.EscKey && a.NextPageKey == b.NextPageKey && a.RestartKey == b.RestartKey &&
         a.Password == b.Password && a.Phone1 == b.Phone1 && a.Phone2 == b.Phone2 &&
         a.BaudCode == b.BaudCode && a.ComPort == b.ComPort && a.DialMode == b.DialMode &&
         a.DialPrefix == b.DialPrefix && a.ConnectText == b.ConnectText &&
         a.HangUpCommand == b.HangUpCommand && a.ResetCommand == b.ResetCommand &&
         a.HistoryPath == b.HistoryPath && a.TaskRecord == b.TaskRecord &&
         a.IssueRecord == b.IssueRecord && a.IssueList == b.IssueList &&
         a.KeepWindow == b.KeepWindow && a.IssueFile == b.IssueFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qm::SharedBlock block;
  qm::BlockFile file;
  std::string error;
  if (!qm::ParseBlock(text, block, file.json, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  // The issue list reads as the JSON library itself reads the text.
  try {
    const auto whole = nlohmann::ordered_json::parse(text);
    std::vector<std::string> list;
    if (whole.contains("IssueList")) {
      for (const auto& v : whole["IssueList"]) {
        std::string bytes;
        FUZZ_CHECK(qm::FromJsonText(v.get<std::string>(), bytes));
        list.push_back(bytes);
      }
    }
    FUZZ_CHECK(list == block.IssueList);
  } catch (const nlohmann::ordered_json::exception&) {
    FUZZ_CHECK(!"a block read is JSON the library reads");
  }
  file.loaded = block;
  // Unchanged: the text written back reads as the same block.
  qm::SharedBlock again;
  nlohmann::ordered_json json;
  FUZZ_CHECK(qm::ParseBlock(qm::BlockText(file, block), again, json, error));
  FUZZ_CHECK(SameValues(block, again));
  // Changed as a run changes it: the new values come back.
  block.TaskRecord = std::string("\x00\xff hand-back", 12);
  block.AutoRunCount = -4;
  block.LastReply += "\r\nNO CARRIER";
  qm::SharedBlock changed;
  FUZZ_CHECK(qm::ParseBlock(qm::BlockText(file, block), changed, json, error));
  FUZZ_CHECK(SameValues(block, changed));
  return 0;
}
