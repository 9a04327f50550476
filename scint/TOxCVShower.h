#ifndef Ox_TOxCVShower_h
#define Ox_TOxCVShower_h

/// One block layer of the Corvane calorimeter (the preshower or the shower):
/// decodes its ADC channels into per-block amplitudes, calibrates them with
/// per-block pedestals and gains, and forms one cluster per event, the 3 x 3
/// block window around the block with the largest calibrated amplitude.
/// Energies in MeV, positions in the database's units (m).  Owns its blocks
/// and clusters; the total shower owns the layers it makes, an apparatus a
/// layer that a script added to it.
///
/// Its database file is positional (layout in doc/calorimeter.md).  A file
/// that cannot be read in full, or holds a number that is not finite,
/// changes nothing: the previous set-up stays in use.  A repeated read with
/// another number of blocks or blocks per cluster is refused.  The cluster
/// capacity is bounded by the number of blocks.

#include "TOxPidDetector.h"

#include <memory>
#include <vector>

class TOxCVShowerBlock;
class TOxCVShowerCluster;

class TOxCVShower : public TOxPidDetector {
public:
  TOxCVShower(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  TOxCVShower();
  ~TOxCVShower() override;
  TOxCVShower(const TOxCVShower&) = delete;
  TOxCVShower& operator=(const TOxCVShower&) = delete;

  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  /// Clears the event, then fills the amplitudes from the ADC channels of
  /// the detector map; returns the number of channels with data.
  Int_t Decode(const TOxEvData& evdata) override;
  /// Forms the event's cluster (once per event).
  Int_t CoarseProcess(TClonesArray& tracks) override;
  /// Copies the clusters into the output arrays (once per event).
  Int_t FineProcess(TClonesArray& tracks) override;
  /// The framework's per-event clear; the event itself is cleared by
  /// Decode.  Keeps the name and title, which TNamed::Clear would empty.
  void Clear(Option_t* opt = "") override;

  /// Stores the cluster as the next one and takes ownership of it; refused
  /// (false, the cluster stays the caller's) for null or when all
  /// GetMaxNClust() places are taken.
  Bool_t AddCluster(TOxCVShowerCluster* cluster);
  /// Stores a new cluster with the same capacity and a copy of energy,
  /// position and multiplicity (not of the blocks); refused when full.
  Bool_t AddCluster(TOxCVShowerCluster& cluster);
  /// Deletes cluster i and moves the following ones down; false for an
  /// index outside 0 .. GetNclust()-1.
  Bool_t RemoveCluster(Int_t i);
  /// Simulation hook: clears the layer and holds one cluster of energy E
  /// (MeV) at (x, y) (m) with multiplicity 0, copied to the output arrays.
  void LoadMCHitAt(Double_t x, Double_t y, Double_t E);
  /// Start of an event: amplitudes, sums, clusters and output arrays 0.
  void ClearEvent();
  /// Frees the channel map, the arrays, the blocks and the clusters.
  void DeleteArrays();

  /// Configuration name: the calibration is then read after the line
  /// "[ config = <name> ]" that follows the date marker in force.
  const char* GetConfig() const { return fConfig.Data(); }
  void SetConfig(const char* name) { fConfig = name; }

  Int_t BlockColRowToNumber(Int_t col, Int_t row) const { return col * fNrows + row; }

  Int_t GetNclust() const { return fNclust; }
  Int_t GetNhits() const { return fNhits; }
  Int_t GetMaxNClust() const { return fMaxNClust; }
  /// Output arrays of cluster i, kBig outside 0 .. GetMaxNClust()-1.
  Float_t GetE(Int_t i) const;
  Float_t GetX(Int_t i) const;
  Float_t GetY(Int_t i) const;
  Int_t GetMult(Int_t i) const;
  Int_t GetNBlocks() const { return fNelem; }
  /// Block centre of block index i (column x rows + row), kBig outside.
  Float_t GetBlockX(Int_t i) const;
  Float_t GetBlockY(Int_t i) const;
  Double_t GetBlockdX() const { return fdX; }
  Double_t GetBlockdY() const { return fdY; }
  Double_t GetBlockdZ() const { return fdZ; }
  /// Calibrated amplitude of block i (MeV), kBig outside.
  Float_t GetBlockA_c(Int_t i) const;
  Float_t GetBlockA(Int_t i) const;
  Float_t GetBlockA_p(Int_t i) const;
  Float_t GetAsum_p() const { return fAsum_p; }
  Float_t GetAsum_c() const { return fAsum_c; }
  Float_t GetEblk(Int_t i) const;
  Int_t GetNclublk() const { return fNclublk; }
  Int_t GetNRows() const { return fNrows; }
  Int_t GetNCols() const { return fNcols; }
  Float_t GetEmin() const { return fEmin; }
  Double_t GetTanAngle() const { return tan_angle; }
  /// Cluster i of the event, null outside 0 .. GetNclust()-1.
  TOxCVShowerCluster* GetClust(Int_t i) const;
  /// Block at grid row and column, null outside the grid.
  TOxCVShowerBlock* GetBlock(Int_t row, Int_t col) const;

private:
  struct Layout;
  Int_t CheckSizes(const Layout& db) const;
  void Commit(Layout& db);
  void AllocateArrays(Int_t nelem, Int_t nclbl);
  void BuildBlocks(const Layout& db);
  void AllocateClusterArrays(Int_t maxNClust);
  TOxCVShowerCluster* NewCluster();
  void RecycleClusters();
  void PrintBlockTable() const;

  Bool_t fCoarseProcessed = kFALSE;            // the event's coarse processing is done
  Bool_t fFineProcessed = kFALSE;              // the event's fine processing is done
  Int_t fMaxNClust = 0;                        // capacity of the cluster arrays
  std::vector<UShort_t> fNChan;                //! channels per detector-map module
  std::vector<std::vector<UShort_t>> fChanMap; //! per module: block number (from 1) per channel
  Int_t fNclublk = 0;                          // blocks per cluster window
  Int_t fNrows = 0;                            // grid rows (along x)
  Int_t fNcols = 0;                            // grid columns (along y)
  Float_t* fBlockX = nullptr;                  //[fNelem] block centre x (m), owned
  Float_t* fBlockY = nullptr;                  //[fNelem] block centre y (m), owned
  Float_t* fPed = nullptr;                     //[fNelem] pedestals (ADC counts), owned
  Float_t* fGain = nullptr;                    //[fNelem] gains (MeV per count), owned
  Float_t fEmin = 0;                           // threshold from the database, not used (MeV)
  Int_t fNhits = 0;                            // channels with data in the event
  Float_t* fA = nullptr;                       //[fNelem] raw amplitudes, owned
  Float_t* fA_p = nullptr;                     //[fNelem] pedestal-subtracted amplitudes, owned
  Float_t* fA_c = nullptr;                     //[fNelem] calibrated amplitudes (MeV), owned
  Float_t fAsum_p = 0;                         // sum of the positive fA_p
  Float_t fAsum_c = 0;                         // sum of the positive fA_c (MeV)
  Int_t fNclust = 0;                           // clusters of the event
  Float_t* fE = nullptr;                       //[fMaxNClust] cluster energies (MeV), owned
  Float_t* fX = nullptr;                       //[fMaxNClust] cluster x (m), owned
  Float_t* fY = nullptr;                       //[fMaxNClust] cluster y (m), owned
  Int_t* fMult = nullptr;                      //[fMaxNClust] cluster multiplicities, owned
  Int_t* fNblk = nullptr;                      //[fNclublk] cleared every event, not filled, owned
  Float_t* fEblk = nullptr; //[fNclublk] amplitudes of the cluster window (MeV), owned
  Float_t fTRX = 0;         // cleared every event, not filled
  Float_t fTRY = 0;         // cleared every event, not filled
  Double_t fdX = 0;         // block spacing in x, absolute (m)
  Double_t fdY = 0;         // block spacing in y, absolute (m)
  Double_t fdZ = 0;         // layer depth, absolute (m)
  std::vector<std::unique_ptr<TOxCVShowerBlock>> fBlocks; //! by block index, owned
  std::vector<std::unique_ptr<TOxCVShowerCluster>>
    fClusters; //! first fNclust are the event's, owned
  std::vector<std::unique_ptr<TOxCVShowerCluster>>
    fSpareClusters;                                     //! cleared clusters kept for reuse, owned
  std::vector<std::vector<TOxCVShowerBlock*>> fBlkGrid; //! [row][column], not owned
  Double_t tan_angle = 0;                               // of the layer's tilt angle
  Double_t sin_angle = 0;
  Double_t cos_angle = 1;
  TString fConfig; // configuration name, empty = none

  ClassDefOverride(TOxCVShower, 0) // Generic shower detector class
};

#endif
