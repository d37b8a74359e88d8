// The least-squares passes checked against a separate formulation of the
// same adjustment problem.
//
// The reference writes the problem as one joint parameter vector: the
// deviations of the calculated activities caused by the cross sections
// (linear and second-order terms, prior covariance ASM + ANL) and the
// relative group-flux deviations (prior covariance FCOV), observed through
// the measured activities with their covariance A0M. It forms the normal
// equations of that vector in information form and solves them by Cholesky
// factorisation, so that the adjusted spectrum, its covariance and the
// minimum chi-square come out of a different route (no inverse of the
// activity covariance sum, no explicit gain matrix) than SOLVE's. The
// normalisation factor is the weighted least-squares factor from Cholesky
// solves, and its variance the propagation of a joint vector of measured and
// calculated activities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "adjust/steps.h"
#include "adjust/tests/num_fixture.h"
#include "common/text.h"

namespace fluxad {
namespace {

using fluxnum_test::at;
using fluxnum_test::JobUnits;

// ---------------------------------------------------------------------------
// Plain dense linear algebra of the reference (row-major).

struct Dense {
  int n = 0, m = 0;
  std::vector<double> v;
  Dense() = default;
  Dense(int rows, int cols) : n(rows), m(cols), v(static_cast<std::size_t>(rows * cols), 0.0) {}
  double& operator()(int i, int j) { return v[static_cast<std::size_t>(i * m + j)]; }
  double operator()(int i, int j) const { return v[static_cast<std::size_t>(i * m + j)]; }
};

// Lower-triangular L with L L' = a; fails the test when a is not positive
// definite.
Dense cholesky(const Dense& a) {
  const int n = a.n;
  Dense l(n, n);
  for (int j = 0; j < n; ++j) {
    double d = a(j, j);
    for (int k = 0; k < j; ++k) d -= l(j, k) * l(j, k);
    EXPECT_GT(d, 0.0) << "reference matrix not positive definite at " << j;
    l(j, j) = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      double s = a(i, j);
      for (int k = 0; k < j; ++k) s -= l(i, k) * l(j, k);
      l(i, j) = s / l(j, j);
    }
  }
  return l;
}

std::vector<double> chol_solve(const Dense& l, std::vector<double> b) {
  const int n = l.n;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < i; ++k)
      b[static_cast<std::size_t>(i)] -= l(i, k) * b[static_cast<std::size_t>(k)];
    b[static_cast<std::size_t>(i)] /= l(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    for (int k = i + 1; k < n; ++k)
      b[static_cast<std::size_t>(i)] -= l(k, i) * b[static_cast<std::size_t>(k)];
    b[static_cast<std::size_t>(i)] /= l(i, i);
  }
  return b;
}

Dense chol_inverse(const Dense& a) {
  const Dense l = cholesky(a);
  Dense inv(a.n, a.n);
  for (int j = 0; j < a.n; ++j) {
    std::vector<double> e(static_cast<std::size_t>(a.n), 0.0);
    e[static_cast<std::size_t>(j)] = 1.0;
    const auto col = chol_solve(l, e);
    for (int i = 0; i < a.n; ++i) inv(i, j) = col[static_cast<std::size_t>(i)];
  }
  return inv;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

double quad(const Dense& a, const std::vector<double>& x, const std::vector<double>& y) {
  double s = 0.0;
  for (int i = 0; i < a.n; ++i) {
    for (int j = 0; j < a.m; ++j)
      s += x[static_cast<std::size_t>(i)] * a(i, j) * y[static_cast<std::size_t>(j)];
  }
  return s;
}

// ---------------------------------------------------------------------------
// A random, well-conditioned adjustment job.

struct Problem {
  int nd = 0, ng = 0;
  std::vector<double> phi;             // scaled input spectrum
  std::vector<std::vector<float>> xs;  // group cross sections, nd by ng
  std::vector<double> ameas;
  Dense a0m;   // absolute covariance of the measured activities
  Dense fcov;  // relative flux covariance
  // Relative cross-section covariance over all (reaction, group) pairs, as
  // the 32-bit values of the scratch file widened; index i * ng + m.
  Dense xc;
  std::vector<std::vector<bool>> coded;  // pair (i, j), i <= j, has rows on unit 9
  bool any_xs_cov = false;
  std::vector<double> e;
};

// A correlation matrix: a mixture of exponential decay and a random
// low-rank part, positive definite by construction.
Dense correlation(int n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_real_distribution<double> rho_d(0.2, 0.8);
  const double rho = rho_d(rng);
  const int r = 3;
  Dense b(n, r);
  for (double& x : b.v) x = u(rng);
  Dense c(n, n);
  std::vector<double> diag(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double s = 0.5;
    for (int k = 0; k < r; ++k) s += b(i, k) * b(i, k);
    diag[static_cast<std::size_t>(i)] = s;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double lr = (i == j ? 0.5 : 0.0);
      for (int k = 0; k < r; ++k) lr += b(i, k) * b(j, k);
      lr /= std::sqrt(diag[static_cast<std::size_t>(i)] * diag[static_cast<std::size_t>(j)]);
      c(i, j) = 0.6 * std::pow(rho, std::abs(i - j)) + 0.4 * lr;
    }
  }
  return c;
}

Problem make_problem(int nd, int ng, unsigned seed, bool xs_cov) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  auto uni = [&](double lo, double hi) { return lo + (hi - lo) * u01(rng); };
  Problem p;
  p.nd = nd;
  p.ng = ng;
  p.phi.resize(static_cast<std::size_t>(ng));
  for (double& f : p.phi) f = uni(0.5, 2.0);
  p.e.resize(static_cast<std::size_t>(ng + 1));
  for (int k = 0; k <= ng; ++k) p.e[static_cast<std::size_t>(k)] = 1.0E-9 * std::pow(1.4, k);
  p.xs.assign(static_cast<std::size_t>(nd), std::vector<float>(static_cast<std::size_t>(ng)));
  std::vector<double> acalc(static_cast<std::size_t>(nd), 0.0);
  for (int i = 0; i < nd; ++i) {
    for (int k = 0; k < ng; ++k) {
      const float x = static_cast<float>(uni(0.1, 1.0) / ng);
      p.xs[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = x;
      acalc[static_cast<std::size_t>(i)] += p.phi[static_cast<std::size_t>(k)] * x;
    }
  }
  // Measured activities about 1.6 times the calculated ones, scattered by
  // a few per cent: F0 well away from 1 and a chi-square of order 1.
  p.ameas.resize(static_cast<std::size_t>(nd));
  std::vector<double> sa(static_cast<std::size_t>(nd));
  for (int i = 0; i < nd; ++i) {
    p.ameas[static_cast<std::size_t>(i)] =
        1.6 * acalc[static_cast<std::size_t>(i)] * uni(0.95, 1.05);
    sa[static_cast<std::size_t>(i)] = uni(0.02, 0.06) * p.ameas[static_cast<std::size_t>(i)];
  }
  const Dense ca = correlation(nd, rng);
  p.a0m = Dense(nd, nd);
  // Covariances made exactly symmetric, as the deck reader's are.
  for (int i = 0; i < nd; ++i) {
    for (int j = 0; j <= i; ++j) {
      p.a0m(i, j) = ca(i, j) * sa[static_cast<std::size_t>(i)] * sa[static_cast<std::size_t>(j)];
      p.a0m(j, i) = p.a0m(i, j);
    }
  }
  std::vector<double> sf(static_cast<std::size_t>(ng));
  for (double& s : sf) s = uni(0.10, 0.25);
  const Dense cf = correlation(ng, rng);
  p.fcov = Dense(ng, ng);
  for (int k = 0; k < ng; ++k) {
    for (int l = 0; l <= k; ++l) {
      p.fcov(k, l) = cf(k, l) * sf[static_cast<std::size_t>(k)] * sf[static_cast<std::size_t>(l)];
      p.fcov(l, k) = p.fcov(k, l);
    }
  }

  // Cross sections: each reaction its own correlated block; reactions
  // 1-2, 3-4, ... share a rank-one part, so that those pairs carry
  // cross-covariance rows on unit 9 as well.
  const int n = nd * ng;
  p.xc = Dense(n, n);
  p.coded.assign(static_cast<std::size_t>(nd),
                 std::vector<bool>(static_cast<std::size_t>(nd), false));
  if (xs_cov) {
    p.any_xs_cov = true;
    std::vector<double> sx(static_cast<std::size_t>(n));
    for (double& s : sx) s = uni(0.02, 0.08);
    for (int i = 0; i < nd; ++i) {
      p.coded[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = true;
      const double rho = uni(0.3, 0.8);
      for (int m = 0; m < ng; ++m) {
        for (int l = 0; l < ng; ++l) {
          p.xc(i * ng + m, i * ng + l) = 0.8 * std::pow(rho, std::abs(m - l)) *
                                         sx[static_cast<std::size_t>(i * ng + m)] *
                                         sx[static_cast<std::size_t>(i * ng + l)];
        }
      }
    }
    for (int i = 0; i + 1 < nd; i += 2) {
      p.coded[static_cast<std::size_t>(i)][static_cast<std::size_t>(i + 1)] = true;
      std::vector<double> w(static_cast<std::size_t>(2 * ng));
      for (int a = 0; a < 2 * ng; ++a)
        w[static_cast<std::size_t>(a)] =
            0.4 * uni(-1.0, 1.0) * sx[static_cast<std::size_t>(i * ng + a)];
      for (int a = 0; a < 2 * ng; ++a) {
        for (int b = 0; b < 2 * ng; ++b) {
          p.xc(i * ng + a, i * ng + b) +=
              w[static_cast<std::size_t>(a)] * w[static_cast<std::size_t>(b)];
        }
      }
    }
    // The scratch file holds 32-bit reals.
    for (int a = 0; a < n; ++a) {
      for (int b = a; b < n; ++b) {
        const double r = static_cast<double>(static_cast<float>(p.xc(a, b)));
        p.xc(a, b) = r;
        p.xc(b, a) = r;
      }
    }
  }
  return p;
}

// ---------------------------------------------------------------------------
// The reference solution.

struct Reference {
  double f0 = 0, varf0 = 0, chi2n = 0;
  Dense fcov_norm;  // unit 1 after the normalisation pass
  std::vector<double> phiadj, acadj;
  Dense fcovadj;
  Dense afm, asm_, anl;  // of the flux pass
};

// Covariances of the calculated activities from the joint covariance of
// fluxes and cross sections, for partial activities pa (nd by ng) and flux
// covariance f.
void calc_cov(const Problem& p, const Dense& pa, const Dense& f, Dense& afm, Dense& asm_,
              Dense& anl) {
  const int nd = p.nd, ng = p.ng;
  afm = Dense(nd, nd);
  asm_ = Dense(nd, nd);
  anl = Dense(nd, nd);
  for (int i = 0; i < nd; ++i) {
    for (int j = 0; j < nd; ++j) {
      double sf = 0, sx = 0, sn = 0;
      for (int m = 0; m < ng; ++m) {
        for (int l = 0; l < ng; ++l) {
          const double pp = pa(i, m) * pa(j, l);
          const double x = p.xc(i * ng + m, j * ng + l);
          sf += pp * f(m, l);
          sx += pp * x;
          sn += pp * f(m, l) * x;
        }
      }
      afm(i, j) = sf;
      asm_(i, j) = sx;
      anl(i, j) = sn;
    }
  }
}

Reference solve_reference(const Problem& p, double rinf) {
  const int nd = p.nd, ng = p.ng;
  Reference ref;
  Dense pa(nd, ng);
  std::vector<double> c(static_cast<std::size_t>(nd), 0.0);
  for (int i = 0; i < nd; ++i) {
    for (int k = 0; k < ng; ++k) {
      pa(i, k) =
          p.phi[static_cast<std::size_t>(k)] *
          static_cast<double>(p.xs[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
      c[static_cast<std::size_t>(i)] += pa(i, k);
    }
  }

  // Normalisation: minimise (A - f c)' Vs^-1 (A - f c).
  Dense afm, asm_, anl;
  calc_cov(p, pa, p.fcov, afm, asm_, anl);
  Dense vcalc(nd, nd), vs(nd, nd);
  for (int i = 0; i < nd; ++i) {
    for (int j = 0; j < nd; ++j) {
      vcalc(i, j) = afm(i, j) + asm_(i, j) + anl(i, j);
      vs(i, j) = p.a0m(i, j) + vcalc(i, j);
    }
  }
  const Dense lvs = cholesky(vs);
  const auto y = chol_solve(lvs, c);
  const auto z = chol_solve(lvs, p.ameas);
  const double cy = dot(c, y);
  ref.f0 = dot(p.ameas, y) / cy;
  // Gradient of F0 over the joint vector (measured, calculated activities)
  // with the weighting held fixed; the two parts are uncorrelated.
  std::vector<double> ga(static_cast<std::size_t>(nd)), gc(static_cast<std::size_t>(nd));
  for (int i = 0; i < nd; ++i) {
    ga[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)] / cy;
    gc[static_cast<std::size_t>(i)] =
        (z[static_cast<std::size_t>(i)] - 2.0 * ref.f0 * y[static_cast<std::size_t>(i)]) / cy;
  }
  ref.varf0 = quad(p.a0m, ga, ga) + quad(vcalc, gc, gc);

  // The normalised problem of the flux pass. Its spectrum is the product
  // y = F0 x PHI of two independent quantities; its covariance follows from
  // first-order propagation of the joint vector (F0, PHI) with covariance
  // diag(VARF0, absolute flux covariance) through the Jacobian
  // dy(k)/dF0 = PHI(k), dy(k)/dPHI(l) = F0 for k = l, and is then made
  // relative to the normalised fluxes. Without the normalisation's
  // uncertainty (rinf = 0) F0 enters as an exact number.
  const double sf0 = rinf == 0.0 ? 0.0 : ref.varf0;
  Dense sigma(ng + 1, ng + 1);
  sigma(0, 0) = sf0;
  for (int k = 0; k < ng; ++k) {
    for (int l = 0; l < ng; ++l) {
      sigma(k + 1, l + 1) =
          p.fcov(k, l) * p.phi[static_cast<std::size_t>(k)] * p.phi[static_cast<std::size_t>(l)];
    }
  }
  Dense jac(ng, ng + 1);
  for (int k = 0; k < ng; ++k) {
    jac(k, 0) = p.phi[static_cast<std::size_t>(k)];
    jac(k, k + 1) = ref.f0;
  }
  Dense f(ng, ng);
  for (int k = 0; k < ng; ++k) {
    for (int l = 0; l < ng; ++l) {
      double s = 0.0;
      for (int a = 0; a <= ng; ++a) {
        for (int b = 0; b <= ng; ++b) s += jac(k, a) * sigma(a, b) * jac(l, b);
      }
      f(k, l) = s / (ref.f0 * p.phi[static_cast<std::size_t>(k)] * ref.f0 *
                     p.phi[static_cast<std::size_t>(l)]);
    }
  }
  ref.fcov_norm = f;
  Dense pn(nd, ng);
  std::vector<double> cn(static_cast<std::size_t>(nd)), r(static_cast<std::size_t>(nd));
  for (int i = 0; i < nd; ++i) {
    for (int k = 0; k < ng; ++k) pn(i, k) = ref.f0 * pa(i, k);
    cn[static_cast<std::size_t>(i)] = ref.f0 * c[static_cast<std::size_t>(i)];
    r[static_cast<std::size_t>(i)] =
        p.ameas[static_cast<std::size_t>(i)] - cn[static_cast<std::size_t>(i)];
  }
  calc_cov(p, pn, f, ref.afm, ref.asm_, ref.anl);

  // Joint vector theta = (cross-section deviations of the activities when
  // they have a covariance, relative flux deviations), A = c + H theta + noise.
  const int na = p.any_xs_cov ? nd : 0;
  const int nt = na + ng;
  Dense sinv(nt, nt);
  if (na > 0) {
    Dense vx(nd, nd);
    for (int i = 0; i < nd; ++i) {
      for (int j = 0; j < nd; ++j) vx(i, j) = ref.asm_(i, j) + ref.anl(i, j);
    }
    const Dense vxi = chol_inverse(vx);
    for (int i = 0; i < nd; ++i) {
      for (int j = 0; j < nd; ++j) sinv(i, j) = vxi(i, j);
    }
  }
  const Dense fi = chol_inverse(f);
  for (int k = 0; k < ng; ++k) {
    for (int l = 0; l < ng; ++l) sinv(na + k, na + l) = fi(k, l);
  }
  Dense h(nd, nt);
  for (int i = 0; i < nd; ++i) {
    if (na > 0) h(i, i) = 1.0;
    for (int k = 0; k < ng; ++k) h(i, na + k) = pn(i, k);
  }
  const Dense ai = chol_inverse(p.a0m);
  Dense hta(nt, nd);  // H' A0M^-1
  for (int a = 0; a < nt; ++a) {
    for (int j = 0; j < nd; ++j) {
      double s = 0;
      for (int i = 0; i < nd; ++i) s += h(i, a) * ai(i, j);
      hta(a, j) = s;
    }
  }
  Dense normal = sinv;
  for (int a = 0; a < nt; ++a) {
    for (int b = 0; b < nt; ++b) {
      double s = 0;
      for (int j = 0; j < nd; ++j) s += hta(a, j) * h(j, b);
      normal(a, b) += s;
    }
  }
  std::vector<double> rhs(static_cast<std::size_t>(nt));
  for (int a = 0; a < nt; ++a) {
    double s = 0;
    for (int j = 0; j < nd; ++j) s += hta(a, j) * r[static_cast<std::size_t>(j)];
    rhs[static_cast<std::size_t>(a)] = s;
  }
  const auto theta = chol_solve(cholesky(normal), rhs);
  const Dense post = chol_inverse(normal);

  // Minimum of the objective: prior part plus measurement part.
  std::vector<double> res(static_cast<std::size_t>(nd));
  for (int i = 0; i < nd; ++i) {
    double s = r[static_cast<std::size_t>(i)];
    for (int a = 0; a < nt; ++a) s -= h(i, a) * theta[static_cast<std::size_t>(a)];
    res[static_cast<std::size_t>(i)] = s;
  }
  ref.chi2n = (quad(sinv, theta, theta) + quad(ai, res, res)) / nd;

  ref.phiadj.resize(static_cast<std::size_t>(ng));
  for (int k = 0; k < ng; ++k) {
    ref.phiadj[static_cast<std::size_t>(k)] = ref.f0 * p.phi[static_cast<std::size_t>(k)] *
                                              (1.0 + theta[static_cast<std::size_t>(na + k)]);
  }
  ref.acadj.resize(static_cast<std::size_t>(nd));
  for (int i = 0; i < nd; ++i) {
    double s = cn[static_cast<std::size_t>(i)];
    for (int k = 0; k < ng; ++k) s += pn(i, k) * theta[static_cast<std::size_t>(na + k)];
    ref.acadj[static_cast<std::size_t>(i)] = s;
  }
  ref.fcovadj = Dense(ng, ng);
  for (int k = 0; k < ng; ++k) {
    for (int l = 0; l < ng; ++l) ref.fcovadj(k, l) = post(na + k, na + l);
  }
  return ref;
}

// ---------------------------------------------------------------------------
// Driving SOLVE through its scratch files.

struct Solved {
  double f0 = 0;
  SolveWork sw;
  GVec phi{}, phiadj{};
  DVec acalc{}, acadj{};
  std::vector<std::vector<double>> unit1_after_norm, unit2;
  std::vector<std::string> report, result;
  ErrorLevel norm_level, flux_level;
};

std::unique_ptr<Solved> run_solve(const Problem& p, double rinf) {
  const int nd = p.nd, ng = p.ng;
  auto out = std::make_unique<Solved>();
  JobUnits job;
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(ng),
                                        std::vector<double>(static_cast<std::size_t>(ng)));
  for (int k = 0; k < ng; ++k) {
    for (int l = 0; l < ng; ++l)
      rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] = p.fcov(k, l);
  }
  job.write_fcov(1, rows);
  job.write_fcov(3, rows);
  for (int i = 0; i < nd; ++i) {
    for (int j = i; j < nd; ++j) {
      if (!p.coded[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) {
        job.write_floats(9, {0.0f});
        continue;
      }
      job.write_floats(9, {1.0f});
      for (int m = 0; m < ng; ++m) {
        std::vector<float> x(static_cast<std::size_t>(ng));
        for (int l = 0; l < ng; ++l)
          x[static_cast<std::size_t>(l)] = static_cast<float>(p.xc(i * ng + m, j * ng + l));
        job.write_floats(9, x);
      }
    }
  }

  DetIds detid{};
  for (int i = 0; i < nd; ++i) {
    const std::string name = "R" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    detid[static_cast<std::size_t>(i)] = common::pad(name, 31) + "C" + std::to_string(i % 10);
  }
  DVec ameas{};
  DDMat a0m{};
  DGMat partact{};
  G1Vec e{};
  for (int i = 0; i < nd; ++i) {
    ameas[static_cast<std::size_t>(i)] = p.ameas[static_cast<std::size_t>(i)];
    for (int j = 0; j < nd; ++j) at(a0m, nd, i + 1, j + 1) = p.a0m(i, j);
    double s = 0.0;
    for (int k = 0; k < ng; ++k) {
      at(partact, nd, i + 1, k + 1) =
          p.phi[static_cast<std::size_t>(k)] *
          static_cast<double>(p.xs[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
      s += at(partact, nd, i + 1, k + 1);
    }
    out->acalc[static_cast<std::size_t>(i)] = s;
  }
  for (int k = 0; k < ng; ++k)
    out->phi[static_cast<std::size_t>(k)] = p.phi[static_cast<std::size_t>(k)];
  for (int k = 0; k <= ng; ++k) e[static_cast<std::size_t>(k)] = p.e[static_cast<std::size_t>(k)];

  const std::string title = "RANDOM JOB";
  const SolveData data{title, nd,       ng,      1.0,        rinf,        detid,      ameas,  a0m,
                       e,     out->phi, partact, out->acalc, out->phiadj, out->acadj, out->f0};
  out->norm_level = SOLVE(job.units(), job.log(), true, data, out->sw);
  out->unit1_after_norm = job.read_fcov(1, ng);
  out->flux_level = SOLVE(job.units(), job.log(), false, data, out->sw);
  out->unit2 = job.read_fcov(2, ng);
  out->report = job.report();
  out->result = job.result();
  return out;
}

// ---------------------------------------------------------------------------
// Comparisons.

constexpr double kTol = 1e-10;

void expect_rel(double got, double want, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), kTol * std::fabs(want)) << what << ": " << got << " vs " << want;
}

// Covariance elements compared on the scale of their variances.
void expect_cov(double got, double want, double vkk, double vll, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), kTol * std::sqrt(std::fabs(vkk * vll)))
      << what << ": " << got << " vs " << want;
}

bool has_undefined_number(const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    std::string up = l;
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (up.find("NAN") != std::string::npos || up.find("INF") != std::string::npos) return true;
  }
  return false;
}

void compare_with_reference(const Problem& p, double rinf, const Solved& s) {
  const int nd = p.nd, ng = p.ng;
  const Reference ref = solve_reference(p, rinf);
  EXPECT_EQ(s.norm_level.value(), 0);
  ChiLim lim{};
  CHI2LIM(nd, lim);
  EXPECT_EQ(s.flux_level.value(), ref.chi2n > lim[1] ? 13 : 0);

  expect_rel(s.f0, ref.f0, "F0");
  expect_rel(s.sw.f0rel, std::sqrt(ref.varf0) / ref.f0, "F0REL");
  if (rinf != 0.0) expect_rel(s.sw.varf0, ref.varf0, "VARF0");
  expect_rel(s.sw.chi2n, ref.chi2n, "CHI2N");

  ASSERT_EQ(s.unit1_after_norm.size(), static_cast<std::size_t>(ng));
  ASSERT_EQ(s.unit2.size(), static_cast<std::size_t>(ng));
  for (int k = 0; k < ng; ++k) {
    const auto K = static_cast<std::size_t>(k);
    ASSERT_GE(s.unit1_after_norm[K].size(), static_cast<std::size_t>(ng));
    ASSERT_GE(s.unit2[K].size(), static_cast<std::size_t>(ng));
    for (int l = 0; l < ng; ++l) {
      const auto L = static_cast<std::size_t>(l);
      const std::string at_kl = "(" + std::to_string(k + 1) + "," + std::to_string(l + 1) + ")";
      if (rinf == 0.0) {
        EXPECT_EQ(s.unit1_after_norm[K][L], p.fcov(k, l)) << "unit 1 changed at " << at_kl;
      } else {
        expect_cov(s.unit1_after_norm[K][L], ref.fcov_norm(k, l), ref.fcov_norm(k, k),
                   ref.fcov_norm(l, l), "normalised FCOV " + at_kl);
      }
      expect_cov(s.unit2[K][L], ref.fcovadj(k, l), ref.fcovadj(k, k), ref.fcovadj(l, l),
                 "FCOVADJ " + at_kl);
    }
    expect_rel(s.phiadj[K], ref.phiadj[K], "PHIADJ " + std::to_string(k + 1));
    expect_rel(s.sw.fstdadj[K], std::sqrt(ref.fcovadj(k, k)), "FSTDADJ " + std::to_string(k + 1));
  }
  for (int i = 0; i < nd; ++i) {
    const auto I = static_cast<std::size_t>(i);
    expect_rel(s.acadj[I], ref.acadj[I], "ACADJ " + std::to_string(i + 1));
    for (int j = 0; j < nd; ++j) {
      const std::string at_ij = " (" + std::to_string(i + 1) + "," + std::to_string(j + 1) + ")";
      expect_cov(s.sw.afm(i + 1, j + 1), ref.afm(i, j), ref.afm(i, i), ref.afm(j, j),
                 "AFM" + at_ij);
      expect_cov(s.sw.asm_(i + 1, j + 1), ref.asm_(i, j), ref.asm_(i, i), ref.asm_(j, j),
                 "ASM" + at_ij);
      expect_cov(s.sw.anl(i + 1, j + 1), ref.anl(i, j), ref.anl(i, i), ref.anl(j, j),
                 "ANL" + at_ij);
    }
  }
  EXPECT_FALSE(has_undefined_number(s.report));
  EXPECT_FALSE(has_undefined_number(s.result));
}

TEST(LeastSquares, SmallJobAgreesWithTheJointFormulation) {
  const Problem p = make_problem(3, 5, 11, true);
  for (double rinf : {1.0, 0.0}) {
    SCOPED_TRACE(rinf);
    const auto s = run_solve(p, rinf);
    compare_with_reference(p, rinf, *s);
  }
}

TEST(LeastSquares, WithoutCrossSectionCovariances) {
  // Every pair coded 0.0: ASM and ANL vanish and VSUM = A0M + AFM.
  const Problem p = make_problem(3, 5, 23, false);
  const auto s = run_solve(p, 1.0);
  compare_with_reference(p, 1.0, *s);
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(s->sw.asm_.a[k], 0.0);
    EXPECT_EQ(s->sw.anl.a[k], 0.0);
  }
}

TEST(LeastSquares, JobAtTheLimits) {
  const Problem p = make_problem(MAXD, MAXG, 1995, true);
  const auto s = run_solve(p, 1.0);
  compare_with_reference(p, 1.0, *s);

  // The relative-response table comes in blocks of 10, 10 and 5 reactions.
  std::vector<std::string> name_lines;
  for (const auto& l : s->report) {
    if (l.rfind(std::string(20, ' ') + "R", 0) == 0) name_lines.push_back(l);
  }
  ASSERT_EQ(name_lines.size(), 3u);
  std::string last = std::string(17, ' ');
  for (int i = 21; i <= 25; ++i) last += "   R" + std::to_string(i) + "     ";
  EXPECT_EQ(name_lines[2], last);

  // The OUTPUT spectrum block of 60 groups: 9 value lines (7 x 8 + 4), 9
  // percentage lines, 60 correlation rows of ceil(K / 7) lines each, and 9
  // energy lines of 61 values, the last holding 5; the file ends there.
  const auto& r = s->result;
  std::size_t head = r.size();
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] == "RANDOM JOB" + std::string(62, ' ') + " OUTPUT" && i + 1 < r.size() &&
        r[i + 1] == " 60") {
      head = i;
    }
  }
  ASSERT_LT(head, r.size());
  std::size_t corr_lines = 0;
  for (int k = 1; k <= 60; ++k) corr_lines += static_cast<std::size_t>((k + 6) / 7);
  const std::size_t expected_size = head + 2 + 1 + 9 + 1 + 9 + 1 + corr_lines + 1 + 9 + 1;
  ASSERT_EQ(r.size(), expected_size);
  EXPECT_EQ(r[head + 2], "SPE");
  EXPECT_EQ(r[head + 11].size(), 44u);  // 4 values on the last line
  EXPECT_EQ(r[head + 12], "STD");
  EXPECT_EQ(r[head + 22], "KOR");
  EXPECT_EQ(r[r.size() - 11], "END");
  EXPECT_EQ(r[r.size() - 2].size(), 55u);
  EXPECT_EQ(r.back(), "END");
}

// One reaction: F0 is the ratio of the activities, the relative variances
// of the measured and the calculated activity add, and the flux pass finds
// nothing left to adjust.
TEST(LeastSquares, OneReaction) {
  const Problem p = make_problem(1, 4, 5, true);
  const auto s = run_solve(p, 1.0);
  double acalc = 0;
  for (int k = 0; k < 4; ++k)
    acalc += p.phi[static_cast<std::size_t>(k)] *
             static_cast<double>(p.xs[0][static_cast<std::size_t>(k)]);
  const double am = p.ameas[0];
  EXPECT_NEAR(s->f0, am / acalc, 1e-13 * am / acalc);
  // VCALC of the normalisation pass, from the unnormalised partial activities
  double vcalc = 0;
  for (int m = 0; m < 4; ++m) {
    for (int l = 0; l < 4; ++l) {
      const double pp = p.phi[static_cast<std::size_t>(m)] *
                        static_cast<double>(p.xs[0][static_cast<std::size_t>(m)]) *
                        p.phi[static_cast<std::size_t>(l)] *
                        static_cast<double>(p.xs[0][static_cast<std::size_t>(l)]);
      vcalc += pp * (p.fcov(m, l) + p.xc(m, l) + p.fcov(m, l) * p.xc(m, l));
    }
  }
  const double rel2 = p.a0m(0, 0) / (am * am) + vcalc / (acalc * acalc);
  EXPECT_NEAR(s->sw.f0rel * s->sw.f0rel, rel2, 1e-12 * rel2);
  EXPECT_NEAR(s->sw.chi2n, 0.0, 1e-20);
  for (int k = 0; k < 4; ++k) {
    const auto K = static_cast<std::size_t>(k);
    EXPECT_NEAR(s->phiadj[K], s->phi[K], 1e-13 * s->phi[K]);
    // adjusted variances no larger than the normalised input ones
    EXPECT_LE(s->unit2[K][K], s->unit1_after_norm[K][K]);
  }
  EXPECT_NEAR(s->acadj[0], am, 1e-12 * am);
}

// A two-reaction job whose weighting matrix cannot be formed.
class SolveFailure : public ::testing::Test, public fluxnum_test::SolveJob {
 protected:
  void SetUp() override {
    f0 = 7.0;
    job.write_fcov(1, {{0.0, 0.0}, {0.0, 0.0}});
    job.write_fcov(3, {{0.0, 0.0}, {0.0, 0.0}});
    for (int k = 0; k < 3; ++k) job.write_floats(9, {0.0f});
    detid[0] = "A";
    detid[1] = "B";
    ameas[0] = ameas[1] = 2.0;
    for (std::size_t k = 0; k < 4; ++k) a0m.a[k] = 1.0;  // correlation 1
    phi[0] = phi[1] = 1.0;
    for (std::size_t k = 0; k < 4; ++k) partact.a[k] = 0.5;
    acalc[0] = acalc[1] = 1.0;
    e[0] = 1.0;
    e[1] = 2.0;
    e[2] = 3.0;
  }
  ErrorLevel solve(bool lf0) { return SolveJob::solve("T", 2, 2, lf0, 1.0, 1.0); }
  std::vector<std::string> expected(const char* failed) {
    std::vector<std::string> v = {" ??? 21 ??? THE WEIGHTING MATRIX IS SINGULAR.",
                                  std::string(12, ' ') + failed,
                                  "",
                                  "",
                                  " THE SUM OF THE MEASURED AND CALCULATED COVARIANCE MATRICES "
                                  "OF THE ACTIVITIES:",
                                  "   1.000E+00",
                                  "   1.000E+00   1.000E+00",
                                  " MEASURED (A0M):",
                                  "   1.000E+00",
                                  "   1.000E+00   1.000E+00"};
    for (const char* h : {" FLUX CONTRIBUTION (AFM):", " X-SECTION CONTRIBUTION (ASM):",
                          " NONLINEAR CONTRIBUTION (ANL):"}) {
      v.push_back(h);
      v.push_back("   0.000E+00");
      v.push_back("   0.000E+00   0.000E+00");
    }
    return v;
  }
};

TEST_F(SolveFailure, NormalisationPassStopsBeforeAnyChange) {
  EXPECT_EQ(solve(true).value(), 21);
  EXPECT_EQ(job.log().count(21), 1);
  EXPECT_EQ(job.report(), expected("OPTIMAL NORMALIZATION FAILED."));
  EXPECT_EQ(f0, 7.0);
  EXPECT_EQ(phi[0], 1.0);
  EXPECT_EQ(acalc[0], 1.0);
  EXPECT_TRUE(job.result().empty());
}

TEST_F(SolveFailure, FluxPassWritesNoResultBlocks) {
  EXPECT_EQ(solve(false).value(), 21);
  EXPECT_EQ(job.report(), expected("ADJUSTMENT FAILED."));
  EXPECT_TRUE(job.result().empty());
}

TEST_F(SolveFailure, ZeroNormalisationFactorEndsThePassAsAFailedInversion) {
  // A regular weighting matrix, but measured activities of zero: F0 = 0.
  a0m.a[1] = a0m.a[2] = 0.0;
  ameas[0] = ameas[1] = 0.0;
  EXPECT_EQ(solve(true).value(), 21);
  EXPECT_EQ(job.log().count(21), 1);
  const auto rep = job.report();
  ASSERT_FALSE(rep.empty());
  EXPECT_EQ(rep[0], " ??? 21 ??? THE WEIGHTING MATRIX IS SINGULAR.");
  EXPECT_EQ(rep[1], std::string(12, ' ') + "OPTIMAL NORMALIZATION FAILED.");
  ASSERT_GE(rep.size(), 7u);
  EXPECT_EQ(rep[5], "   1.000E+00");  // VSUM as formed
  EXPECT_EQ(rep[6], "   0.000E+00   1.000E+00");
  EXPECT_EQ(f0, 7.0);
  EXPECT_EQ(phi[0], 1.0);
}

}  // namespace
}  // namespace fluxad
