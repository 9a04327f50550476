#ifndef Ox_TOxOpticsZPN_h
#define Ox_TOxOpticsZPN_h

/// Matrix-expansion optics: target angles, target y, relative momentum and
/// path length as sums of matrix elements, each a polynomial in the
/// focal-plane x times integer powers of the other focal-plane variables,
/// read from the "[matrix]" section of the model's database file.  Owned by
/// the spectrometer that mounts it; it owns its elements.
///
/// The measured track (tracking frame at its z = 0) is taken as the
/// focal-plane track as it is: there is no tracking-to-focal-plane step.
///
/// Section format, one element per line, words separated by white space:
///   <tag> <power> ... <coefficient of x^0> <coefficient of x^1> ...
/// with tags (case matters) and the variables of their powers
///   t y p            theta y phi        focal-plane elements (powers 0 0 0)
///   T D Y P          theta y phi        target theta, dp, y, phi
///   YTA PTA          theta y phi |theta| target y, phi
///   L                x theta y phi      path length (m)
///   XF TF PF YF      5 powers           accepted, not stored
/// at most seven coefficients; every power of a stored element 0..9, every
/// coefficient finite (elements that are dropped or not stored are not
/// checked).  The first word that is no tag (the next section's "[...]"
/// line, say) ends the section.

#include "TOxOptics.h"

#include <string>
#include <vector>

class TOxOpticsZPN : public TOxOptics {
public:
  static const Int_t kPORDER = 7;           // coefficients of an element's x polynomial
  static const Int_t kNUM_PRECOMP_POW = 10; // powers 0..9 of every variable

  /// Positions of the focal-plane elements t, y and p.
  enum EFPMatrixElemTags { T000 = 0, Y000 = 1, P000 = 2 };

  /// One matrix element: integer powers of its variables and the
  /// coefficients of its polynomial in x.  A plain value.
  struct TOxMatrixElement {
    TOxMatrixElement() : pw(3, 0), poly(kPORDER, 0.0) {}
    /// Same powers, in the same order.
    bool match(const TOxMatrixElement& rhs) const { return pw == rhs.pw; }

    bool iszero = true;       // no non-zero coefficient read
    std::vector<int> pw;      // powers, one per variable of the tag
    int order = 0;            // 1 + index of the highest non-zero coefficient
    double v = 0;             // polynomial in x as last evaluated
    std::vector<double> poly; // coefficients of x^0 .. x^6
  };

  TOxOpticsZPN(const char* name, const char* desc, TOxSpectrometer* pspec,
               TString strBeamDetectorName = "");
  virtual ~TOxOpticsZPN();

  /// The base's frames (a refused frame value fails the model), then the
  /// "[matrix]" section.  kInitError when the section is missing, an
  /// element has no coefficient, or an element to be stored has a power
  /// outside 0..9 or a coefficient that is not finite.
  Int_t ReadDatabase(const TDatime& date) override;
  using TOxOptics::ApplyOptics;
  /// Always 0; the beam is not used and Vertex is left as passed.
  Int_t ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta, Double_t trackPhi,
                    TVector3 beamPos, TVector3 beamDir, TVector3& P, TVector3& Vertex,
                    Double_t& TargetX, Double_t& TargetY, Double_t& TargetTheta,
                    Double_t& TargetPhi, Double_t& PathLen) override;

  /// Every element's polynomial at x into its v (0 for an element of order 0).
  void CalcMatrix(const Double_t x, std::vector<TOxMatrixElement>& matrix);
  /// Sum over the elements with v != 0 of v times powers[pw[k]][k+1] for
  /// each power k (theta, y, phi, |theta|).
  Double_t CalcTargetVar(const std::vector<TOxMatrixElement>& matrix, const Double_t powers[][5]);
  /// Sum over the elements with v != 0 of v times the powers of x, theta, y
  /// and phi.
  Double_t CalcTarget2FPLen(const std::vector<TOxMatrixElement>& matrix,
                            const Double_t powers[][5]);

  const std::vector<TOxMatrixElement>& GetTMatrix() const { return fTMatrixElems; }
  const std::vector<TOxMatrixElement>& GetDMatrix() const { return fDMatrixElems; }
  const std::vector<TOxMatrixElement>& GetPMatrix() const { return fPMatrixElems; }
  const std::vector<TOxMatrixElement>& GetPTAMatrix() const { return fPTAMatrixElems; }
  const std::vector<TOxMatrixElement>& GetYMatrix() const { return fYMatrixElems; }
  const std::vector<TOxMatrixElement>& GetYTAMatrix() const { return fYTAMatrixElems; }
  const std::vector<TOxMatrixElement>& GetFPMatrix() const { return fFPMatrixElems; }
  const std::vector<TOxMatrixElement>& GetLMatrix() const { return fLMatrixElems; }

private:
  /// Reads the section's element lines after its header; kOK at the end of
  /// the section or of the file.
  Int_t ReadMatrix(FILE* file);
  /// The element vector of a tag and its number of powers; null vector for
  /// the tags that are not stored, false for a word that is no tag.
  bool LookUpTag(const std::string& tag, std::vector<TOxMatrixElement>*& store, int& npowers);
  /// Puts a focal-plane element into its place, or drops it with a warning
  /// (powers other than 0 0 0, a place already taken); false when its
  /// coefficients are refused.
  bool StoreFocalPlaneElement(const std::string& tag, const TOxMatrixElement& element,
                              const std::string& line);
  /// False, after an error naming the element, its line and the file, for
  /// an element to be stored with a power outside 0..9, a coefficient that
  /// is not finite, or (L) a value that overflows.
  bool IsUsableElement(const std::string& tag, const TOxMatrixElement& element,
                       const std::string& line) const;

  std::vector<TOxMatrixElement> fTMatrixElems;   //! target theta
  std::vector<TOxMatrixElement> fDMatrixElems;   //! relative momentum deviation
  std::vector<TOxMatrixElement> fPMatrixElems;   //! target phi
  std::vector<TOxMatrixElement> fPTAMatrixElems; //! target phi, terms that involves abs(theta_fp)
  std::vector<TOxMatrixElement> fYMatrixElems;   //! target y
  std::vector<TOxMatrixElement> fYTAMatrixElems; //! target y, terms with abs(theta_fp)
  std::vector<TOxMatrixElement> fFPMatrixElems;  //! focal-plane elements t, y, p (kept, unused)
  std::vector<TOxMatrixElement> fLMatrixElems;   //! Path-length corrections (meters)

  ClassDefOverride(TOxOpticsZPN, 1) // optics class with ZPN matrix expansion algorithm
};

#endif
