/*
 * Turns market events into the capital-letter text of news headlines: splits, earnings, dividends
 * and analyst ratings from figures given by the caller, and other company news made up from a
 * sector's word lists. A title and its text are built by separate functions but read as one
 * sentence, so the two must take the same branch for the same event. Choices depend only on the
 * arguments, chiefly a hash, and no state is kept, so the same event reads the same whenever it is
 * asked for.
 */
#include "host/market/news_words.h"

#include <cmath>
#include <cstdio>

namespace qmhost {

namespace {

constexpr size_t kMaxHeadline = 64;
constexpr std::string_view kQuarters[] = {"FIRST", "SECOND", "THIRD", "FOURTH"};
constexpr std::string_view kMonths[] = {"JAN", "FEB", "MARCH", "APRIL", "MAY", "JUNE",
                                        "JULY", "AUG", "SEPT", "OCT", "NOV", "DEC"};
constexpr std::string_view kStates[] = {"OHIO", "TEXAS", "GEORGIA", "OREGON", "TENNESSEE",
                                        "ARIZONA", "NORTH CAROLINA", "INDIANA"};
constexpr std::string_view kCities[] = {"TOKYO", "LONDON", "FRANKFURT", "PARIS", "SINGAPORE",
                                        "MILAN", "SEOUL"};
constexpr std::string_view kRivals[] = {"A FORMER SUPPLIER", "A JAPANESE RIVAL", "A SMALLER RIVAL",
                                        "A GERMAN MAKER"};
constexpr std::string_view kUpReasons[] = {"STRONGER ORDERS", "NEW PRODUCT LINE", "LOWER COSTS",
                                           "GAINS IN MARKET SHARE"};
constexpr std::string_view kDownReasons[] = {"MARGIN PRESSURE", "WEAK OVERSEAS SALES",
                                             "HIGH INVENTORIES", "RISING COSTS"};

// The two-element arrays are indexed with a remainder of 2 in OtherNews; a third word would need
// that changed too, or it would never be picked.
struct SectorWords {
  Sector sector;
  std::string_view products[2];
  std::string_view customers[2];
  std::string_view site;
};

// Rows are found by their sector, not their position, except that the second row, industrial, is
// also the fallback of WordsOf and has to stay there.
constexpr SectorWords kSectors[] = {
    {Sector::kTechnology, {"MAINFRAME COMPUTER", "DATABASE SOFTWARE"}, {"THE AIR FORCE", "A EUROPEAN BANK"}, "PLANT"},
    {Sector::kIndustrial, {"JET ENGINE", "FACTORY ROBOT"}, {"THE NAVY", "A JAPANESE CONSORTIUM"}, "PLANT"},
    {Sector::kEnergy, {"REFINING PROCESS", "LUBRICANT LINE"}, {"THE DEFENSE DEPARTMENT", "A EUROPEAN UTILITY"}, "REFINERY"},
    {Sector::kConsumer, {"PRODUCT LINE", "ADVERTISING CAMPAIGN"}, {"A NATIONAL RETAIL CHAIN", "THE ARMY"}, "PLANT"},
    {Sector::kFinance, {"CREDIT CARD", "MONEY MARKET ACCOUNT"}, {"THE STATE OF CALIFORNIA", "A JAPANESE CONSORTIUM"}, "DATA CENTER"},
    {Sector::kHealth, {"HEART DRUG", "DIAGNOSTIC TEST"}, {"THE VETERANS ADMINISTRATION", "A EUROPEAN HEALTH SERVICE"}, "PLANT"},
    {Sector::kAutos, {"COMPACT CAR", "PICKUP TRUCK"}, {"THE ARMY", "THE POSTAL SERVICE"}, "ASSEMBLY PLANT"},
    {Sector::kRailroad, {"INTERMODAL SERVICE", "GRAIN TRAIN SERVICE"}, {"A CHICAGO SHIPPER", "THE POSTAL SERVICE"}, "RAIL YARD"},
    {Sector::kAirline, {"NONSTOP ROUTE TO TOKYO", "FREQUENT FLIER PLAN"}, {"THE AIR FORCE", "THE POSTAL SERVICE"}, "MAINTENANCE BASE"},
    {Sector::kTrucking, {"OVERNIGHT DELIVERY SERVICE", "FREIGHT ROUTE"}, {"THE POSTAL SERVICE", "A NATIONAL RETAIL CHAIN"}, "TERMINAL"},
    {Sector::kUtility, {"RATE PLAN", "TRANSMISSION LINE"}, {"THE STATE OF CALIFORNIA", "A NEIGHBORING UTILITY"}, "POWER PLANT"},
    {Sector::kRetail, {"STORE FORMAT", "CATALOG"}, {"THE ARMY", "A JAPANESE CONSORTIUM"}, "DISTRIBUTION CENTER"},
    {Sector::kTelecom, {"CELLULAR SERVICE", "LONG DISTANCE PLAN"}, {"THE DEFENSE DEPARTMENT", "THE STATE OF TEXAS"}, "NETWORK CENTER"},
    {Sector::kMaterials, {"ALUMINUM ALLOY", "PLASTIC RESIN"}, {"THE NAVY", "A JAPANESE CARMAKER"}, "PLANT"},
};

// Returns a reference into the constant table, so it stays valid for the whole run.
const SectorWords& WordsOf(Sector sector) {
  for (const SectorWords& w : kSectors) {
    if (w.sector == sector) return w;
  }
  return kSectors[1];
}

// N comes from the array itself, so adding a word to a list needs no other change, though it
// shifts which word a given hash picks.
template <size_t N>
std::string Pick(const std::string_view (&list)[N], uint64_t h) {
  return std::string(list[h % N]);
}

// Both ends are included: for 5 to 400 there are 396 values, and h = 1000 gives 1000 % 396 = 208,
// so 213. high must not be below low.
std::string Number(uint64_t h, int low, int high) {
  return std::to_string(low + static_cast<int>(h % static_cast<uint64_t>(high - low + 1)));
}

// "42 CENTS" or "$1.68".
std::string Amount(double dollars) {
  // Rounds to whole cents before choosing the form, so 0.999 becomes 100 cents and prints as
  // $1.00, not as 100 CENTS.
  const long cents = std::lround(dollars * 100);
  if (cents < 100) return std::to_string(cents) + " CENTS";
  char text[32];
  std::snprintf(text, sizeof text, "$%ld.%02ld", cents / 100, cents % 100);
  return text;
}

}  // namespace

std::string DayText(Day day) {
  const YearMonthDay d = CalendarOf(day);
  return std::string(kMonths[d.month - 1]) + " " + std::to_string(d.day);
}

std::string SplitText(const Split& split) {
  return std::to_string(split.new_shares) + "-FOR-" + std::to_string(split.old_shares);
}

std::string EarningsTitle(const std::string& name, const EarningsReport& r) {
  // quarter counts from 1. The remainder brings 5 back to FIRST, but it stays negative for a
  // quarter of 0, so the caller must pass at least 1.
  return name + " REPORTS " + std::string(kQuarters[(r.quarter - 1) % 4]) + " QUARTER EARNINGS";
}

std::string EarningsText(const EarningsReport& r) {
  std::string text;
  if (r.change_percent == 0) {
    text = "NET UNCHANGED AT ";
  } else {
    // The direction is in the word, so the number is printed without its sign: a change of -12
    // reads NET DOWN 12 PCT TO.
    text = std::string(r.change_percent > 0 ? "NET UP " : "NET DOWN ") + std::to_string(std::abs(r.change_percent)) +
           " PCT TO ";
  }
  text += Amount(r.per_share) + " A SHARE, ";
  switch (r.versus) {
    case Forecast::kAbove: return text + "ABOVE FORECASTS";
    case Forecast::kBelow: return text + "BELOW FORECASTS";
    // Leaves the switch for the shared ending, which also gives the function a return for a value
    // outside the enum.
    case Forecast::kInLine: break;
  }
  return text + "IN LINE WITH FORECASTS";
}

std::string DividendTitle(const std::string& name, const Dividend& d) {
  // The same comparison as in DividendText, and the two must stay alike: RAISES QUARTERLY DIVIDEND
  // goes on with TO 44 CENTS FROM 42 CENTS, DECLARES with OF 42 CENTS A SHARE. A lower dividend is
  // worded as a plain declaration.
  return name + (d.per_share > d.previous ? " RAISES QUARTERLY DIVIDEND" : " DECLARES QUARTERLY DIVIDEND");
}

std::string DividendText(const Dividend& d) {
  // A payable day of 0 means it is not known, and the phrase is dropped rather than printed as a
  // date.
  const std::string payable = d.payable != 0 ? ", PAYABLE " + DayText(d.payable) : "";
  if (d.per_share > d.previous) return "TO " + Amount(d.per_share) + " FROM " + Amount(d.previous) + payable;
  return "OF " + Amount(d.per_share) + " A SHARE" + payable;
}

std::string AnalystTitle(const std::string& name, bool up) {
  return std::string(up ? "ANALYSTS RAISE " : "ANALYSTS CUT ") + name + " RATING";
}

std::string AnalystText(bool up, uint64_t h) {
  // up must be the value given to AnalystTitle, or a raised rating would cite a reason for a cut.
  return "CITING " + (up ? Pick(kUpReasons, h) : Pick(kDownReasons, h));
}

Headline OtherNews(const std::string& name, Sector sector, Day day, uint64_t h) {
  const SectorWords& w = WordsOf(sector);
  // Gives a separate draw for each index from the one hash. Index 0 picks the kind of story and
  // the others its details, so the details do not follow from the kind.
  auto part = [h](uint64_t i) { return MixHash(h, i); };
  Headline n;
  n.day = day;
  // Contracts and products most often, a chief executive seldom.
  const uint64_t kind = part(0) % 32;
  // The limits are running totals out of 32: 9 contracts, 5 new sites, 7 products, 4 acquisitions,
  // 3 overseas offices, 2 suits, 1 labor pact and 1 chief executive. Changing one weight means
  // moving the limits after it.
  if (kind < 9) {
    n.first = name + " WINS $" + Number(part(1), 5, 400) + " MILLION CONTRACT";
    n.second = "FROM " + std::string(w.customers[part(2) % 2]);
  } else if (kind < 14) {
    const std::string state = Pick(kStates, part(1));
    // The digits 00 are appended as text, so 2 to 40 reads as 200 to 4000 workers.
    const std::string workers = Number(part(2), 2, 40) + "00 WORKERS";
    n.first = name + " PLANS NEW " + std::string(w.site) + " IN " + state;
    n.second = "TO EMPLOY " + workers + " BY NEXT YEAR";
    // The state moves to the second line when the first is too long, and BY NEXT YEAR gives way to
    // it. DISTRIBUTION CENTER IN NORTH CAROLINA with the words before it takes 48 characters, so a
    // name of 17 already passes 64.
    if (n.first.size() > kMaxHeadline) {
      n.first = name + " PLANS NEW " + std::string(w.site);
      n.second = "IN " + state + ", TO EMPLOY " + workers;
    }
  } else if (kind < 21) {
    n.first = name + " UNVEILS NEW " + std::string(w.products[part(1) % 2]);
    n.second = "TO BE OFFERED NATIONWIDE BY " + Pick(kMonths, part(2));
  } else if (kind < 25) {
    n.first = name + " TO ACQUIRE PRIVATE RIVAL";
    n.second = "IN STOCK DEAL VALUED AT $" + Number(part(1), 20, 900) + " MILLION";
  } else if (kind < 28) {
    n.first = name + " EXPANDS OVERSEAS";
    // Neighbouring places in the list are always two different cities; two separate draws could
    // name the same one twice.
    n.second = "OPENS OFFICES IN " + Pick(kCities, part(1)) + " AND " + Pick(kCities, part(1) + 1);
  } else if (kind < 30) {
    n.first = name + " SETTLES PATENT SUIT";
    n.second = "WITH " + Pick(kRivals, part(1)) + ", TERMS NOT DISCLOSED";
  } else if (kind < 31) {
    n.first = name + " SIGNS THREE-YEAR LABOR PACT";
    n.second = "WITH UNION REPRESENTING " + Number(part(1), 2, 60) + "00 WORKERS";
  } else {
    n.first = name + " NAMES NEW CHIEF EXECUTIVE";
    // month counts from 1 and the list from 0, so adding 2 names the month three months ahead:
    // December gives 14 % 12 = 2, MARCH.
    n.second = "PRESIDENT TO SUCCEED CHAIRMAN, WHO RETIRES IN " +
               std::string(kMonths[static_cast<size_t>(CalendarOf(day).month + 2) % 12]);
  }
  return n;
}

// The market is not consulted: a stock the universe knows keeps its sector even when its prices
// come from a file. Anything else counts as industrial, the same fallback as in WordsOf.
Sector IssueSector(const Market&, const Issue& issue) {
  const KnownStock* stock = issue.kind == IssueClass::kStock ? FindStock(issue.symbol) : nullptr;
  return stock ? stock->sector : Sector::kIndustrial;
}

double StockBeta(const Market&, const Issue& issue) {
  const KnownStock* stock = issue.kind == IssueClass::kStock ? FindStock(issue.symbol) : nullptr;
  // A beta of 1 means moving in step with the market, the neutral choice for an issue without one
  // of its own.
  return stock ? stock->beta : 1;
}

}  // namespace qmhost
