#ifndef Rindle_Road_h
#define Rindle_Road_h

/// A road: a band of one projection holding a group of similar templates,
/// their hits and the accepted straight-line fits.  Roads live in their
/// projection's road pool for one event.
///
/// PLACEHOLDER: only the members that the projection's pools and output
/// variables refer to.  Road building and fitting (construction from
/// patterns, Add, Finish, Fit, the fit results and points) come with the
/// tracking work, which replaces this class.

#include "Hit.h"
#include "TObject.h"

namespace Rindle {

class Projection;

class Road : public TObject {
public:
  /// The corners of a road for an event display; one per road in the
  /// projection's corner pool.
  class Corners : public TObject {
  public:
    Corners() = default;
    explicit Corners(Road* rd);
    ~Corners() override = default;

    Double_t fXLL = 0;  // lower left corner x (m)
    Double_t fXLR = 0;  // lower right corner x (m)
    Double_t fZL = 0;   // lower edge z (m)
    Double_t fXUL = 0;  // upper left corner x (m)
    Double_t fXUR = 0;  // upper right corner x (m)
    Double_t fZU = 0;   // upper edge z (m)

    ClassDefOverride(Corners, 0)
  };

  Road() = default;
  explicit Road(const Projection* proj);
  ~Road() override = default;

  Bool_t IsSortable() const override { return kTRUE; }

  UInt_t GetNfits() const { return 0; }  // no fits until road fitting exists
  // chi-square of fit ifit
  Double_t GetChi2(UInt_t ifit = 0) const;
  Double_t GetPos() const { return fPos; }
  Double_t GetSlope() const { return fSlope; }
  Bool_t IsGood() const { return fGood; }

protected:
  const Projection* fProjection = nullptr;  //! the projection of the road; not owned
  Double_t fCornerX[5] = {0, 0, 0, 0, 0};   // corner x: LL, LR, UR, UL, LL again (m)
  Double_t fZL = kBig;       // z of the lower edge (m)
  Double_t fZU = kBig;       // z of the upper edge (m)
  Double_t fPos = kBig;      // position at z = 0 of the best fit (m)
  Double_t fSlope = kBig;    // slope of the best fit
  Double_t fChi2 = kBig;     // chi-square of the best fit
  Double_t fV[3] = {kBig, kBig, kBig};  // covariance of (pos, slope): V11, V12, V22
  UInt_t fDof = kMaxUInt;    // degrees of freedom of the fits
  Bool_t fGood = kTRUE;      // built and fitted successfully

  ClassDefOverride(Road, 1) // Region containing track candidate hits and fit results
};

} // namespace Rindle

#endif
