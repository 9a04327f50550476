#ifndef Ox_TOxCVTotalShower_h
#define Ox_TOxCVTotalShower_h

/// The Corvane calorimeter: a shower and a preshower layer (TOxCVShower,
/// made and owned here) whose clusters are paired when their positions
/// agree within the windows of its database; up to kMaxNClust pairs per
/// event.  Scripts create it through the class dictionary and add it to the
/// spectrometer, which then owns it.

#include "TOxPidDetector.h"

class TOxCVShower;

class TOxCVTotalShower : public TOxPidDetector {
public:
  static constexpr Int_t kMaxNClust = 16; // pairs per event

  /// Layers "<name>.sh" and "<name>.ps".
  TOxCVTotalShower(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  /// Layers named shower_name and preshower_name.
  TOxCVTotalShower(const char* name, const char* shower_name, const char* preshower_name,
                   const char* description, TOxApparatus* apparatus = nullptr);
  TOxCVTotalShower();
  ~TOxCVTotalShower() override;
  TOxCVTotalShower(const TOxCVTotalShower&) = delete;
  TOxCVTotalShower& operator=(const TOxCVTotalShower&) = delete;

  /// Own database and variables, then the shower's and the preshower's;
  /// the first failure is the result.
  EStatus Init(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  /// Clears the event and decodes both layers; the shower's hit count.
  Int_t Decode(const TOxEvData& evdata) override;
  void SetApparatus(TOxApparatus* apparatus) override;
  /// Both layers' clusters, then the pairs.
  Int_t CoarseProcess(TClonesArray& tracks) override;
  Int_t FineProcess(TClonesArray& tracks) override;
  /// The framework's per-event clear; the event itself is cleared by
  /// Decode.  Keeps the name and title, which TNamed::Clear would empty.
  void Clear(Option_t* opt = "") override;

  /// Makes the two layers; a missing layer name or a failed layer makes
  /// this object a zombie.
  void Setup(const char* name, const char* shower_name, const char* preshower_name,
             const char* description, TOxApparatus* apparatus, Bool_t subnames);
  /// Start of an event: no pairs, energies 0, positions kBig.
  void ClearEvent();
  /// Simulation hook: one pair (E, x, y) with id 0 here and one cluster in
  /// each layer.
  void LoadMCHitAt(Double_t x, Double_t y, Double_t E);

  Int_t GetNclust() const { return fNclust; }
  /// Pair i, kBig (id 0) outside 0 .. kMaxNClust-1 or before the database
  /// was read.
  Float_t GetE(Int_t i) const;
  Float_t GetX(Int_t i) const;
  Float_t GetY(Int_t i) const;
  Int_t GetID(Int_t i) const;
  Float_t GetMaxDx() const { return fMaxDx; }
  Float_t GetMaxDy() const { return fMaxDy; }
  TOxCVShower* GetShower() const { return fShower; }
  TOxCVShower* GetPreShower() const { return fPreShower; }

private:
  void MakePairs();
  void DeleteArrays();

  TOxCVShower* fShower = nullptr;    // owned
  TOxCVShower* fPreShower = nullptr; // owned
  Float_t fMaxDx = 0;                // pairing window in x (m)
  Float_t fMaxDy = 0;                // pairing window in y (m)
  Int_t fNclust = 0;                 // pairs of the event
  Int_t fNslots = 0;                 // entries of the pair arrays: kMaxNClust once allocated
  Float_t* fE = nullptr;             //[fNslots] pair energy (MeV), owned
  Float_t* fX = nullptr;             //[fNslots] pair x, the shower cluster's (m), owned
  Float_t* fY = nullptr;             //[fNslots] pair y (m), owned
  Int_t* fID = nullptr;              //[fNslots] 1 for a good pair, owned

  ClassDefOverride(TOxCVTotalShower, 0) // A total shower detector (shower plus preshower)
};

#endif
