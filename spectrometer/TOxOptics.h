#ifndef Ox_TOxOptics_h
#define Ox_TOxOptics_h

/// Base of the optics models that carry a measured track back to the
/// target.  Owned by the spectrometer that mounts it (TOxCorvane); it refers
/// to its spectrometer and beam apparatus without owning them.
///
/// Frames (see TOxSpectrometer.h for hall and transport):
///   kHCS  hall,
///   kTCS  transport: z along the spectrometer's central ray, x down,
///   kTRCS tracking: the frame in which the tracking detector measures,
///   kFCS  focal plane: reserved, its steps are hooks.
/// Lengths m, angles rad (degrees in the database), momenta GeV; track
/// angles are slopes (theta = dx/dz, phi = dy/dz of the frame concerned).

#include "TOxAnalysisObject.h"

#include "TRef.h"
#include "TRotation.h"
#include "TString.h"
#include "TVector2.h"
#include "TVector3.h"

class TOxSpectrometer;
class TOxTrack;

class TOxOptics : public TOxAnalysisObject {
public:
  /// A direction in one of the optics frames: it moves between frames by
  /// the rotations alone, one neighbouring frame per step.  A value type;
  /// the optics whose frames apply is referred to, not owned.
  class TOpticsDir : public TVector3 {
  public:
    /// Ordered so that every step goes to the neighbouring number.
    enum ECoordSys { kNA = 0, kHCS = 1, kTCS = 2, kTRCS = 3, kFCS = 4 };

    TOpticsDir() = default;
    TOpticsDir(ECoordSys coordsys, TOxOptics* optics, Double_t x = 0.0, Double_t y = 0.0,
               Double_t z = 0.0);
    TOpticsDir(ECoordSys coordsys, TOxOptics* optics, const TVector3& v);
    TOpticsDir(const TOpticsDir& other) = default;
    virtual ~TOpticsDir() = default;

    /// Copies tag, optics and components.
    TOpticsDir& operator=(const TOpticsDir& other) = default;
    /// Copies the components only; tag and optics stay.
    TOpticsDir& operator=(const TVector3& v);
    /// Both operands must have the same tag and optics (else the program stops).
    TOpticsDir& operator+=(const TOpticsDir& p);
    TOpticsDir& operator-=(const TOpticsDir& p);
    TOpticsDir& operator+=(const TVector3& v);
    TOpticsDir& operator-=(const TVector3& v);

    virtual TOpticsDir& SetAll(ECoordSys coordsys, TOxOptics* optics, Double_t x = 0.0,
                               Double_t y = 0.0, Double_t z = 0.0);
    /// Steps toward coordsys; with dorecurent until it is reached or a step
    /// is refused (with a warning), else a single step.
    virtual TOpticsDir& TransCoordSys(ECoordSys coordsys, Bool_t dorecurent = kTRUE);
    /// Hooks for the focal-plane frame; the base leaves the components as
    /// they are and warns.
    virtual void TRCS2FCS();
    virtual void FCS2TRCS();

    TVector3 GetVector() const { return TVector3(X(), Y(), Z()); }
    ECoordSys GetCoordSys() const { return fCoordSys; }
    TOxOptics* GetOptics() const;

    /// The class title; rootcling drops its trailing blanks, Print shows them.
    const char* GetTitle() const override;
    void Print(Option_t* opt = "") const override;

  protected:
    /// Rotates one step toward coordsys with the frames of optics (this
    /// vector's) and moves the tag; false (after the warning at location)
    /// when there is no such step.
    Bool_t RotateOneStep(ECoordSys coordsys, const char* location, const TOxOptics* optics);
    void Rotate(const TRotation& m);
    static TRef ReferenceTo(TOxOptics* optics);

    ECoordSys fCoordSys = kNA; // specify which Coordinate System this vector is using
    TRef fOptics;              // optics whose frames apply, not owned

    ClassDefOverride(TOpticsDir, 0) // direction vector with coordinate info attached
  };

  /// A position in one of the optics frames: moves by the rotations and the
  /// frame origins.
  class TOpticsPos : public TOpticsDir {
  public:
    TOpticsPos() = default;
    TOpticsPos(ECoordSys coordsys, TOxOptics* optics, Double_t x = 0.0, Double_t y = 0.0,
               Double_t z = 0.0);
    TOpticsPos(ECoordSys coordsys, TOxOptics* optics, const TVector3& v);
    TOpticsPos(const TOpticsPos& other) = default;
    TOpticsPos(const TOpticsDir& other);
    virtual ~TOpticsPos() = default;

    TOpticsPos& operator=(const TOpticsPos& other) = default;
    TOpticsPos& operator=(const TOpticsDir& other);
    TOpticsPos& operator+=(const TVector3& v);
    TOpticsPos& operator-=(const TVector3& v);

    TOpticsPos& TransCoordSys(ECoordSys coordsys, Bool_t dorecurent = kTRUE) override;
    const char* GetTitle() const override;

    ClassDefOverride(TOpticsPos, 0) // position vector with coordinate info attached
  };

  /// Results of ApplyOptics other than 0 (success).
  enum EApplyResult { kNoSolution = 1, kNoTrack = 2 };

  /// pspec must not be null (the program stops otherwise).
  TOxOptics(const char* name, const char* desc, TOxSpectrometer* pspec,
            const char* strBeamDetectorName = "");
  virtual ~TOxOptics() = default;

  void MakePrefix() override;
  /// Offsets of the transport frame and the magnet current from the run
  /// database ("<spectrometer prefix>off_x", ... , "current").
  Int_t ReadRunDatabase(const TDatime& date) override;
  /// Beam apparatus, placement of the tracking frame in the transport frame
  /// ("trans_rot_x/y/z" in degrees, "trans_x/y/z" in metres; a missing key
  /// is 0, with one warning naming the missing keys and the file).
  /// kFileError without a file; kInitError for a value the database layer
  /// or the base refuses (not a finite number, out of range).
  Int_t ReadDatabase(const TDatime& date) override;

  /// Fills the track from the model step, with the beam of the beam
  /// apparatus (or the hall's centre line, with a warning, without one).
  Int_t ApplyOptics(TOxTrack* track);
  /// Fills the track from the model step with the given beam (hall frame).
  /// 0 when the track was filled; otherwise kNoTrack for a null track or the
  /// model's non-zero result, and the track is left unchanged.
  Int_t ApplyOptics(TOxTrack* track, const TVector3& beampos, const TVector3& beamdir);
  /// The model step.  In: the track at z = 0 of the tracking frame (m,
  /// slopes), the beam in the hall (m, a direction of any length).  Out:
  /// momentum vector (GeV) and vertex (m) in the hall, the target ray in
  /// the transport frame where it crosses z = 0 (m, slopes), the path length
  /// from the vertex to the tracking frame (m).  0 when the outputs are
  /// valid, anything else means no result.  The base puts the central
  /// momentum along the transport axis from the transport origin.
  virtual Int_t ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta,
                            Double_t trackPhi, TVector3 beamPos, TVector3 beamDir, TVector3& P,
                            TVector3& Vertex, Double_t& TargetX, Double_t& TargetY,
                            Double_t& TargetTheta, Double_t& TargetPhi, Double_t& PathLen);
  /// The analysis object of that name in the framework's list that inherits
  /// from classname (any analysis object for an empty classname), or null.
  virtual TOxAnalysisObject* FindModuleNoCheck(const char* name, const char* classname);

  /// Sets the beam apparatus' name; true when such a beam apparatus exists.
  Bool_t SetBeamName(const char* name);
  Double_t GetPcentral() const; // central momentum of the spectrometer (GeV)
  Double_t GetCollDist() const; // collimator distance of the spectrometer (m)
  Double_t GetCurrent() const { return fCurrent; }

  /// Crossing of two lines given by a point and a direction; (0,0) with a
  /// warning for parallel lines.
  TVector2 CrossingLineLine2D(TVector2 o1, TVector2 d1, TVector2 o2, TVector2 d2);
  /// Where the line through OLine along DLine meets the plane through OSurf
  /// with normal NSurf.  Not finite for a line parallel to the plane; the
  /// models use CrossSurfaceLine, which refuses that case.
  TVector3 CrossingSurfLine3D(TVector3 OSurf, TVector3 NSurf, TVector3 OLine, TVector3 DLine);

protected:
  /// As CrossingSurfLine3D; false (crossing untouched) when the line is
  /// parallel to the plane.
  static Bool_t CrossSurfaceLine(const TVector3& OSurf, const TVector3& NSurf,
                                 const TVector3& OLine, const TVector3& DLine, TVector3& crossing);
  /// For a model's ReadDatabase: the base's ReadDatabase (frames, beam),
  /// then the model's own file, which the caller closes.  Null, with the
  /// status to return, when the base refused a value (kInitError) or the
  /// file does not open (kFileError); any other result of the base is
  /// passed over.
  FILE* ReadFramesAndOpenFile(const TDatime& date, Int_t& status);
  TOxSpectrometer* GetSpectrometer() const;
  /// Key prefix of the spectrometer ("CV."), also before its own Init.
  TString GetSpectrometerPrefix() const;
  /// False, with the optics' database error (at Here(method)) naming tag
  /// and file, when a value read from a database is not finite or not below
  /// limit in size.
  Bool_t IsUsableTag(const char* method, const char* tag, const char* file, Double_t value,
                     Double_t limit) const;
  // Sizes beyond which a database value describes no real set-up
  static constexpr Double_t kMaxDistance = 100; // m: offsets, positions, magnet geometry
  static constexpr Double_t kMaxAngleDeg = 360; // rotation angles (deg)

  TRef fSpec;                // pointer to Corvane
  TString fDefBeamName;      // name of the beam apparatus, may be empty
  TRef fBeam;                // the beam apparatus (TOxBeam) of that name, not owned
  TRotation fHCS2TCS;        // hall to transport
  TRotation fTCS2TRCS;       // transport to tracking
  TRotation fTCS2HCS;        // transport to hall
  TRotation fTRCS2TCS;       // tracking to transport
  TVector3 fTCSOffSetInHCS;  // origin of the transport frame in the hall (m)
  TVector3 fTRCSOffSetInTCS; // origin of the tracking frame in the transport frame (m)
  Double_t fCurrent = -1;    // magnet current from the run database, -1 when absent
  TRef fSelfRef; //! reference to this, copied into tagged vectors (cheaper than making one)

private:
  Bool_t ReadBeamName(FILE* file, const TDatime& date);
  Int_t ReadTrackingPlacement(FILE* file, const TDatime& date);

  ClassDefOverride(TOxOptics, 1) // basic class for optics calculation
};

// Operands of the checked operators must share optics and tag (else the
// program stops); the result has the left operand's tag and optics.
TOxOptics::TOpticsDir operator+(const TOxOptics::TOpticsDir& a, const TOxOptics::TOpticsDir& b);
TOxOptics::TOpticsDir operator-(const TOxOptics::TOpticsDir& a, const TOxOptics::TOpticsDir& b);
TOxOptics::TOpticsDir operator+(const TOxOptics::TOpticsDir& a, const TVector3& b);
TOxOptics::TOpticsDir operator-(const TOxOptics::TOpticsDir& a, const TVector3& b);
Double_t operator*(const TOxOptics::TOpticsDir& a, const TOxOptics::TOpticsDir& b);
Double_t operator*(const TOxOptics::TOpticsDir& a, const TVector3& b);
TOxOptics::TOpticsDir operator*(const TOxOptics::TOpticsDir& a, Double_t s);
TOxOptics::TOpticsDir operator*(Double_t s, const TOxOptics::TOpticsDir& a);

#endif
