// The page headers of the report, laid out by hand from their records: the
// form-feed record, the block letters (17 blanks and 46 characters a line),
// the version record with the clock at 9:05, the title and the mode text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adjust/fluxad.h"
#include "adjust/tests/num_fixture.h"

namespace fluxad {
namespace {

using fluxnum_test::blanks;
using fluxnum_test::JobUnits;

const std::string kTitle = "PAGE HEADER TEST";

// What every mode writes first: the page break, 12 empty records, the five
// lines of the drawing, an empty record, the version, four empty records.
void expect_banner_head(const std::vector<std::string>& r, std::size_t from) {
  ASSERT_GE(r.size(), from + 24);
  EXPECT_EQ(r[from], "\f");
  for (std::size_t k = 1; k <= 12; ++k) EXPECT_EQ(r[from + k], "") << "record " << from + k;
  for (std::size_t k = 13; k < 18; ++k) {
    const std::string& l = r[from + k];
    ASSERT_EQ(l.size(), 17u + 46u) << "drawing line " << k - 12 << ": \"" << l << "\"";
    EXPECT_EQ(l.substr(0, 17), blanks(17));
    EXPECT_NE(l[17], ' ') << "each line of the drawing starts with the F";
  }
  EXPECT_EQ(r[from + 18], "");
  EXPECT_EQ(r[from + 19], blanks(17) + "VERSION 95-1" + blanks(13) + "MAR  7, 1995     9:05");
  for (std::size_t k = 20; k < 24; ++k) EXPECT_EQ(r[from + k], "") << "record " << from + k;
}

TEST(Banner, PageHeadersOfTheFourModes) {
  JobUnits job;
  BANNER(job.units(), kTitle, 1, 6, 0);
  BANNER(job.units(), kTitle, 2, 6, 0);
  BANNER(job.units(), kTitle, 3, 6, 34);
  BANNER(job.units(), kTitle, 0, 6, 0);
  const std::vector<std::string> r = job.report();
  const std::string title = " " + kTitle + blanks(72 - kTitle.size());

  // Mode 1: the title and TOP OF THE LOG (45 columns), each with two empty
  // records; and record 1 of the result file.
  expect_banner_head(r, 0);
  const std::vector<std::string> top = {title, "", "", " TOP OF THE LOG" + blanks(31), "", ""};
  for (std::size_t k = 0; k < top.size(); ++k) EXPECT_EQ(r[24 + k], top[k]) << "mode 1, " << k;
  EXPECT_EQ(job.result(),
            (std::vector<std::string>{"FLUXAD/PC VERSION 95-1   MAR  7, 1995     9:05"}));

  // Mode 2: the same with its text, then the note on the F1h sign.
  expect_banner_head(r, 30);
  const std::vector<std::string> out = {title,
                                        "",
                                        "",
                                        " OUTPUT OF THE NEUTRON SPECTRUM ADJUSTMENT JOB",
                                        "",
                                        "",
                                        " THE \"\xF1 %\" VALUES ARE 1 SIGMAS (67 % CONF. LEVEL)",
                                        "",
                                        ""};
  for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(r[54 + k], out[k]) << "mode 2, " << k;

  // Mode 3: END OF JOB and the condition code as I4.
  expect_banner_head(r, 63);
  const std::vector<std::string> end = {
      title, "", "", " END OF JOB" + blanks(35), " CONDITION CODE =  34", "", ""};
  for (std::size_t k = 0; k < end.size(); ++k) EXPECT_EQ(r[87 + k], end[k]) << "mode 3, " << k;

  // Mode 0: the banner alone.
  expect_banner_head(r, 94);
  EXPECT_EQ(r.size(), 94u + 24u);
}

}  // namespace
}  // namespace fluxad
