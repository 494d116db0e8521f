// The notes: any notes text decodes entry by entry with every position moving
// on, shows on the notes screen without waiting for ever (key input has
// ended), and goes to autolog.dat as whole CR LF lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "notes/retrieval_notes.h"
#include "platform/fake_platform.h"
#include "run/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool automated = in.ConsumeBool();
  const std::string keys = in.ConsumeRandomLengthString(8);
  const std::string notes = in.ConsumeRemainingBytesAsString();

  int32_t position = 1, entries = 0;
  while (position <= static_cast<int32_t>(notes.size()) && entries <= static_cast<int32_t>(notes.size())) {
    const int32_t before = position;
    qm::DecodeNote(notes, position);
    position += qm::kNoteEntryLength;
    FUZZ_CHECK(position > before);
    ++entries;
  }

  qm::FakePlatform fake;
  fake.time_limit = 86400;
  fake.keys_end_when_used_up = true;
  fake.PressKeys(keys);
  qm::SharedBlock shared;
  shared.AutoRunCount = automated ? 1 : 0;
  qm::Run run(fake, shared);
  qm::ShowRetrievalNotes(run, notes);
  if (automated && !notes.empty()) {
    const std::string& log = fake.files["autolog.dat"];
    FUZZ_CHECK(log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0);
  }
  return 0;
}
