/*
 * Turns the reason a run went wrong into note text or a finished note: StopNote picks between a
 * coded Esc entry and a text entry, and passes the words of StopText through TextNote, which gives
 * them the form of an entry.
 */
#include "notes/note_texts.h"

#include <csignal>

#include "notes/retrieval_notes.h"
#include "run/fixed_field.h"
#include "run/note_codes.h"

namespace qm {

std::string SignalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(sig);
  }
}

std::string StopText(Platform& p) {
  const int sig = p.StopSignal();
  return sig == 0 ? "<Esc> pressed" : "stopped by " + SignalName(sig);
}

std::string TextNote(std::string_view key, std::string_view text) {
  std::string note = FixedField(key, kNoteKeyLength) + kNoteText;
  // A CR inside the text would end the entry early. A CR LF pair becomes two blanks.
  for (char c : text) note += c == '\r' || c == '\n' ? ' ' : c;
  return note + '\r';
}

std::string StopNote(Platform& p, std::string_view key) {
  if (!StoppedBySignal(p)) return FixedField(key, kNoteKeyLength) + kNoteEsc;
  return TextNote(key, StopText(p));
}

std::string FileFailureText(Platform& p, const std::string& detail) {
  if (detail.empty()) return "";
  const std::string text = "cannot write " + detail;
  TellUser(p, Notice::kError, "qmlink: " + text);
  return text;
}

}  // namespace qm
