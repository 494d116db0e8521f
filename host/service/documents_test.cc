/*
 * Checks the finished text of documents by cutting it at its page ends, as the receiving side
 * does, and comparing the pieces with the page lists from DocumentPages. Both calls get the same
 * market, day and topic, so their page counts must agree. The cutting helper also hands back what
 * follows the last page end, which is where the prompt must stand.
 */
#include "host/service/documents.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/market/test_days.h"
#include "host/service/page_text.h"

namespace qmhost {
namespace {

// The document cut as a terminal in page mode cuts it: a page ends at CR LF
// CR LF CR, and the last CR begins the next page.
std::vector<std::string> CutPages(const std::string& text, std::string& rest) {
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t s = text.find(kDocumentPageEnd); s != std::string::npos;
       s = text.find(kDocumentPageEnd, start)) {
    pages.push_back(text.substr(start, s - start));
    // The page end has five characters but the step is four, so its last CR opens the next piece
    // and pairs with the LF there. A step of five would leave a bare LF in front, and rest would
    // lose its leading CR.
    start = s + 4;
  }
  rest = text.substr(start);
  return pages;
}

TEST(DocumentsTest, EveryPageEndsWithTheDocumentsPageEnd) {
  const Market market;
  for (const char* topic : {"", " IBM ", "dec"}) {
    const std::vector<std::vector<std::string>> made = DocumentPages(market, Iso("2026-12-22"), topic);
    ASSERT_GE(made.size(), 2u) << topic;
    const std::string text = DocumentText(market, Iso("2026-12-22"), topic, "ENTER QUERY");
    std::string rest;
    const std::vector<std::string> pages = CutPages(text, rest);
    ASSERT_EQ(pages.size(), made.size()) << topic;
    EXPECT_EQ(rest, "\r\nENTER QUERY") << topic;
    for (size_t p = 0; p < pages.size(); ++p) {
      EXPECT_LE(static_cast<size_t>(std::count(pages[p].begin(), pages[p].end(), '\n')), kDocumentPageLines + 2);
      // Each page is its own text, started after the previous page's end.
      const std::string& first_line = made[p][0];
      EXPECT_NE(pages[p].find(first_line), std::string::npos) << topic << " page " << p;
      EXPECT_NE(pages[p].find("PAGE " + std::to_string(p + 1)), std::string::npos) << topic;
    }
  }
}

TEST(DocumentsTest, AProfileShowsTheStocksPrices) {
  const Market market;
  const Day today = Iso("2026-12-22");
  Bar bar;
  ASSERT_TRUE(BarOn(market, {IssueClass::kStock, "IBM"}, today, bar));
  const std::string text = DocumentText(market, today, "IBM", "");
  EXPECT_NE(text.find("IBM"), std::string::npos);
  EXPECT_NE(text.find(Fixed(bar.close, 2)), std::string::npos);
  EXPECT_NE(text.find(SlashDate(today)), std::string::npos);
}

TEST(DocumentsTest, UnknownIssuesHaveNoProfile) {
  const Market market;
  const std::string text = DocumentText(market, Iso("2026-12-22"), "ZZZ9", "ENTER QUERY");
  std::string rest;
  // CutPages counts pages that carry an end, so 1 means the refusal is sent as a full document
  // page too.
  EXPECT_EQ(CutPages(text, rest).size(), 1u);
  EXPECT_NE(text.find("NO PROFILE FOR ZZZ9"), std::string::npos);
}

}  // namespace
}  // namespace qmhost
