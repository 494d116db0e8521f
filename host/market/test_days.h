// For the host's tests: the day of an ISO date ("2026-12-22"), failing the
// test that gives one that is none.
#ifndef QM_HOST_MARKET_TEST_DAYS_H_
#define QM_HOST_MARKET_TEST_DAYS_H_

#include "gtest/gtest.h"
#include "host/market/market_days.h"

namespace qmhost {

inline Day Iso(const char* text) {
  Day d = 0;
  EXPECT_TRUE(ParseIsoDate(text, d)) << text;
  return d;
}

}  // namespace qmhost

#endif  // QM_HOST_MARKET_TEST_DAYS_H_
