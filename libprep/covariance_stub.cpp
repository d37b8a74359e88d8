// Stand-in for the covariance module, waiting for the MF=33 reader and the
// group covariance collapse.
//
// READY() is false, so the main program never calls the operations and gives
// every request with an MF=33 section its plain entry (a block of kind 0),
// exactly as for a request whose master library holds no covariance data but
// without the lacking-MF=33 message. Should they be called all the same, they
// do nothing and raise no level: no referred reactions, no section processed
// (ICOV = 0), no correlation check, no cross-covariance entry.
//
// When the reader is built, this file is replaced by the real module and
// make_covariance_steps returns it with READY() true.
#include "libprep/covariance.h"

namespace kelo {

namespace {

class CovarianceAbsent final : public CovarianceSteps {
 public:
  bool READY() const override { return false; }
  void NCREFS(std::int32_t, std::int32_t& N) override { N = 0; }
  void COVSECT(std::int32_t, std::int32_t, std::int32_t, std::int32_t& ITHR, std::int32_t& ICOV,
               std::int32_t&) override {
    ITHR = 1;
    ICOV = 0;
  }
  void CORRLIST(std::int32_t, std::int32_t, std::int32_t&) override {}
  void CROSSCOV(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
};

}  // namespace

std::unique_ptr<CovarianceSteps> make_covariance_steps(CovarianceJob&) {
  return std::make_unique<CovarianceAbsent>();
}

}  // namespace kelo
