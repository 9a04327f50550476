#ifndef Ox_tests_spectrometer_MatrixFit_h
#define Ox_tests_spectrometer_MatrixFit_h

/// A "[matrix]" section fitted to the event generator's optics (test
/// helper): particles from the target region are carried through the arm by
/// the generator's transport, and the target theta, phi, y, dp and path
/// length are fitted by least squares as polynomials of the focal-plane
/// x, theta, y and phi up to a total degree.

#include "SpectrometerTransport.h"

#include "TDecompSVD.h"
#include "TMatrixD.h"
#include "TRandom3.h"
#include "TVectorD.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace MatrixFit {

/// One particle that reached the chambers: focal plane (x, theta, y, phi)
/// and target (theta, phi, y, dp, path length).
struct Sample {
  std::array<double, 4> fp;
  std::array<double, 5> target;
};

/// Particles spread over the acceptance (momentum bite, collimator, target
/// length) from a beam on the hall axis (a beam spot of spotSigma, m)
/// through the generator's transport of the database.  On the axis the
/// focal plane determines the target: the matrix has nothing else to know.
inline std::vector<Sample> Draw(const std::string& dbDir, const TDatime& date, int n,
                                double spotSigma = 0, unsigned seed = 17)
{
  Evgen::RunDatabase run;
  Evgen::SpectrometerTransport transport;
  std::vector<Sample> samples;
  if (!run.Read(dbDir, date) || !transport.Init(dbDir, date, run.GetCorvane()))
    return samples;
  const Evgen::ArmSetting& arm = run.GetCorvane();
  TRandom3 random(seed);
  while (int(samples.size()) < n) {
    const TVector3 vertex(random.Gaus(0, spotSigma), random.Gaus(0, spotSigma),
                          random.Uniform(-0.05, 0.05));
    const double p = arm.pcentral * (1 + random.Uniform(-0.05, 0.05));
    const TVector3 dir(random.Uniform(-0.07, 0.07), random.Uniform(-0.04, 0.04), 1);
    const TVector3 momentum = transport.GetTransportToHall() * (p / dir.Mag() * dir);
    const Evgen::TrackAtDetector t = transport.Transport(vertex, momentum);
    if (t.status != Evgen::ETransport::kOK)
      continue;
    samples.push_back(
      {{t.x, t.theta, t.y, t.phi}, {t.tgTheta, t.tgPhi, t.tgY, t.dp, t.pathLength}});
  }
  return samples;
}

/// Powers (x, theta, y, phi) of every monomial up to the total degree.
inline std::vector<std::array<int, 4>> Monomials(int degree)
{
  std::vector<std::array<int, 4>> terms;
  for (int a = 0; a <= degree; ++a)
    for (int b = 0; a + b <= degree; ++b)
      for (int c = 0; a + b + c <= degree; ++c)
        for (int d = 0; a + b + c + d <= degree; ++d)
          terms.push_back({a, b, c, d});
  return terms;
}

inline double Monomial(const std::array<double, 4>& fp, const std::array<int, 4>& pw)
{
  double v = 1;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < pw[k]; ++i)
      v *= fp[k];
  return v;
}

/// Least-squares coefficients of one target quantity over the monomials:
/// normal equations of the columns scaled to unit length, solved by SVD
/// (the decomposition of the whole design matrix would build a square
/// matrix of the sample count).
inline TVectorD Fit(const std::vector<Sample>& samples, int quantity,
                    const std::vector<std::array<int, 4>>& terms)
{
  const int m = terms.size();
  TMatrixD a(samples.size(), m);
  for (std::size_t i = 0; i < samples.size(); ++i)
    for (int j = 0; j < m; ++j)
      a(i, j) = Monomial(samples[i].fp, terms[j]);
  TVectorD scale(m);
  for (int j = 0; j < m; ++j) {
    double sum = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
      sum += a(i, j) * a(i, j);
    scale(j) = std::sqrt(sum);
    for (std::size_t i = 0; i < samples.size(); ++i)
      a(i, j) /= scale(j);
  }
  TMatrixD normal(m, m), at(TMatrixD::kTransposed, a);
  normal.Mult(at, a);
  TVectorD rhs(m);
  for (int j = 0; j < m; ++j)
    for (std::size_t i = 0; i < samples.size(); ++i)
      rhs(j) += a(i, j) * samples[i].target[quantity];
  TDecompSVD svd(normal);
  Bool_t ok = kFALSE;
  TVectorD c = svd.Solve(rhs, ok);
  if (!ok)
    return TVectorD();
  for (int j = 0; j < m; ++j)
    c(j) /= scale(j);
  return c;
}

/// The section: T, P, Y and D elements grouped by their theta, y and phi
/// powers with the x coefficients in order, L elements one per monomial.
inline std::string Section(const std::vector<Sample>& samples, int degree)
{
  const auto terms = Monomials(degree);
  std::ostringstream out;
  out.precision(17);
  out << "[matrix]\n";
  const char* tags[4] = {"T", "P", "Y", "D"};
  for (int q = 0; q < 4; ++q) {
    const TVectorD c = Fit(samples, q, terms);
    if (c.GetNrows() == 0)
      return "";
    for (int b = 0; b <= degree; ++b)
      for (int cc = 0; b + cc <= degree; ++cc)
        for (int d = 0; b + cc + d <= degree; ++d) {
          out << tags[q] << " " << b << " " << cc << " " << d;
          for (int a = 0; a + b + cc + d <= degree; ++a)
            for (std::size_t j = 0; j < terms.size(); ++j)
              if (terms[j] == std::array<int, 4>{a, b, cc, d})
                out << " " << c(j);
          out << "\n";
        }
  }
  const TVectorD l = Fit(samples, 4, terms);
  for (std::size_t j = 0; j < terms.size() && l.GetNrows() > 0; ++j)
    out << "L " << terms[j][0] << " " << terms[j][1] << " " << terms[j][2] << " " << terms[j][3]
        << " " << l(j) << "\n";
  return out.str();
}

} // namespace MatrixFit

#endif
