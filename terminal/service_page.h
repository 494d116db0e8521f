// The page reader of the terminal session: gathers what the service sends
// into one page at a time and shows it as it arrives. A page ends at the
// service's page mark, at the blank lines that end a document page, or where
// it grows too long; whatever arrived beyond the end waits for the next page.
// Flow control stops the service (XOFF) when a page ends inside a chunk; the
// session lets it go on (XON) once the page is dealt with.
#ifndef QM_TERMINAL_SERVICE_PAGE_H_
#define QM_TERMINAL_SERVICE_PAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "line/wait.h"
#include "run/run.h"

namespace qm {

inline const std::string kXon = "\x11";
inline const std::string kXoff = "\x13";
// How a document page ends in document mode: the final CR begins the next page.
inline constexpr std::string_view kDocumentPageEnd = "\r\n\r\n\r";

// Page modes.
inline constexpr int16_t kPagesByMark = 0;       // pages end at the page mark
inline constexpr int16_t kPagesByDocument = -1;  // also at kDocumentPageEnd

// Status codes of ReadServicePage.
inline constexpr int16_t kPageDone = 1;
inline constexpr int16_t kPageTimeOut = -1;
inline constexpr int16_t kPageEsc = -3;

// Reads one page into page (which ends with kEndOfPage when it is complete).
// A page already held whole in pending is taken from there without reading
// the line; otherwise pending begins the page and the line is read chunk by
// chunk until the page ends (status kPageDone), time_out seconds pass
// without text (kPageTimeOut), or Esc is read after a chunk (kPageEsc). Keys
// are read only after a chunk, so a key typed while the line is quiet is left
// for the caller. Ctrl-X is passed on to the service. A page ends:
//  - at marker (a chunk) or kEndOfPage (pending): page keeps the mark;
//  - in mode kPagesByDocument at kDocumentPageEnd, which is dropped up to its
//    final CR;
//  - when longer than page_limit (above 80): at the first CR at or after
//    position page_limit - 80, which is dropped; a page that reaches 80
//    characters beyond page_limit without such a CR is cut at page_limit.
// pending gets what follows the end. Each page shows on the screen at the
// cursor as its own text, page marks left out and every LF as a blank.
void ReadServicePage(Run& run, double time_out, std::string_view marker, int16_t& status,
                     std::string& page, int16_t page_limit, std::string& pending, int16_t mode);

}  // namespace qm

#endif  // QM_TERMINAL_SERVICE_PAGE_H_
