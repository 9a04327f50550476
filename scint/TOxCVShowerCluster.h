#ifndef Ox_TOxCVShowerCluster_h
#define Ox_TOxCVShowerCluster_h

/// A cluster of shower blocks: energy, position, and the blocks it holds
/// (not owned; they belong to the layer).  A layer owns its clusters.

#include "TObject.h"

class TOxCVShowerBlock;

class TOxCVShowerCluster : public TObject {
public:
  static const Float_t kBig; // marks a value as not set (1e15)

  /// No block array: position and energy kBig, multiplicity 0.
  TOxCVShowerCluster();
  /// Room for nmaxblk blocks, none held yet, position and energy 0.
  explicit TOxCVShowerCluster(Int_t nmaxblk);
  /// Room for nmaxblk blocks, holding block (position and energy its own).
  TOxCVShowerCluster(Int_t nmaxblk, TOxCVShowerBlock* block);
  ~TOxCVShowerCluster() override;
  TOxCVShowerCluster(const TOxCVShowerCluster&) = delete;
  TOxCVShowerCluster& operator=(const TOxCVShowerCluster&) = delete;

  /// Takes the block (marking it taken) and moves the position to the
  /// energy-weighted mean of cluster and block, (Eb xb + Ec x) / (Ec + Eb),
  /// or to the plain mean of the block positions while that sum is 0; the
  /// energy becomes Ec + Eb.  Refused (false) for a null block and when the
  /// cluster is full.
  Bool_t AddBlock(TOxCVShowerBlock* block);
  /// Start of an event: position, energy and multiplicity 0, no blocks.
  void ClearEvent();
  /// Frees the block array; the cluster then holds no blocks.
  void DeleteArrays();

  Float_t GetX() const { return fX; }
  Float_t GetY() const { return fY; }
  Float_t GetE() const { return fE; }
  Int_t GetMult() const { return fMult; }
  Int_t GetNMaxBlocks() const { return fNMaxBlocks; }
  /// The held blocks, entries 0 .. GetMult()-1; null without a block array.
  TOxCVShowerBlock** GetBlocks() const { return fBlocks; }
  /// Blocks held (the multiplicity).
  Int_t GetSize() const { return fMult; }
  void SetX(Float_t x) { fX = x; }
  void SetY(Float_t y) { fY = y; }
  void SetE(Float_t e) { fE = e; }
  void SetMult(Int_t mult) { fMult = mult; }

private:
  Float_t fX;                 // cluster x (m)
  Float_t fY;                 // cluster y (m)
  Float_t fE;                 // cluster energy (MeV)
  Int_t fMult;                // blocks held
  Int_t fNMaxBlocks;          // capacity of fBlocks
  TOxCVShowerBlock** fBlocks; //! [fNMaxBlocks] owned array of blocks not owned

  ClassDefOverride(TOxCVShowerCluster, 0) // Generic shower cluster class
};

#endif
