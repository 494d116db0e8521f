// The service's documents, asked for with "..CP": "..CP" alone gives the
// guide to the databases, "..CP SYMBOL" a stock's profile. A document is
// sent in one go as pages that each end with CR LF CR LF CR (the next page
// starts with the LF that completes that line), and no page holds that
// sequence before its end, so a terminal can cut the pages where they end
// and hold the rest with XOFF meanwhile.
#ifndef QM_HOST_DOCUMENTS_H_
#define QM_HOST_DOCUMENTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/market/market.h"

namespace qmhost {

// What ends every page of a document.
inline constexpr std::string_view kDocumentPageEnd = "\r\n\r\n\r";

// Most lines on one page, so that a page fits a screen.
inline constexpr size_t kDocumentPageLines = 20;

// The pages of the document the text after "..CP" names (blanks at either
// end ignored), each a list of lines without line ends.
std::vector<std::vector<std::string>> DocumentPages(const Market& market, Day today,
                                                    std::string_view topic);

// The answer to "..CP" + topic: every page with its end, then prompt.
std::string DocumentText(const Market& market, Day today, std::string_view topic,
                         std::string_view prompt);

}  // namespace qmhost

#endif  // QM_HOST_DOCUMENTS_H_
