#ifndef Evgen_CalorimeterHits_h
#define Evgen_CalorimeterHits_h

/// The calorimeter's part of the generator: each proton deposits energy in
/// the preshower and the shower, spread over the blocks around its crossing
/// point of each layer by a Gaussian lateral profile (the share of a block
/// is the profile's integral over the block), and every ADC channel of the
/// layers is written as
///   raw = pedestal + deposit / gain + noise,
/// the inverse of the layer's calibration, rounded and kept in 0..4095.
/// Switchable noise: dead blocks (pedestal only), hot blocks (a random
/// amplitude every event) and a pion crossing the calorimeter besides the
/// proton.  Owned by the event generator; owns its geometry.

#include "CalorimeterGeometry.h"
#include "DetectorPiece.h"

#include "TRandom3.h"

#include <string>
#include <vector>

namespace Evgen {

/// The energy response to a proton and to a pion.
struct CalorimeterResponse {
  double preshowerDeposit = 0.030; // mean proton deposit in the preshower (GeV)
  double preshowerSpread = 0.2;    // its relative Gaussian spread
  double showerFraction = 0.6;     // share of the kinetic energy left after the preshower
  double showerSpread = 0.1;       // its relative Gaussian spread
  double preshowerWidth = 0.03;    // lateral Gaussian sigma in the preshower (m)
  double showerWidth = 0.05;       // and in the shower (m)
  double pionPreshower = 0.008;    // mean pion deposits (GeV), 30 % spread
  double pionShower = 0.050;
  double adcNoise = 1.5; // pedestal width (ADC counts)
};

/// Noise sources of the calorimeter; each is off unless set.
struct CalorimeterNoise {
  std::vector<std::string> deadBlocks; // "ps:3": layer and block number (from 1), pedestal only
  std::vector<std::string> hotBlocks;  // "sh:12": a random amplitude up to the ADC's range
  bool pion = false;
  double pionProb = 0.1; // per event: a pion at a random point of the layers
};

class CalorimeterHits : public DetectorPiece {
public:
  static constexpr int kAdcMax = 4095;                 // 12-bit ADC
  static constexpr double kProtonMass = 0.93827208816; // GeV

  /// Layers in the order preshower, shower; pcentral (GeV) turns a track's
  /// momentum deviation into its kinetic energy.
  CalorimeterHits(const std::vector<CalorimeterLayer>& layers, double pcentral,
                  const CalorimeterResponse& response, const CalorimeterNoise& noise,
                  unsigned seed);

  /// Resolves the dead and hot block names; false after an error.
  bool Init();

  const char* GetName() const override { return "calorimeter"; }
  void StartEvent() override;
  void AddTrack(int index, const TrackAtDetector& track) override;
  void FinishEvent(TOxRawEvent& raw) override;
  void DefineBranches(TTree& tree) override;
  void PrintSummary(std::ostream& out) const override;

  const std::vector<CalorimeterLayer>& GetLayers() const { return fLayers; }
  /// Generated deposit of the current event per block index (GeV).
  const std::vector<double>& GetDeposits(int layer) const { return fLayerState[layer].deposit; }
  /// Where a straight track from the tracking frame's z = 0 crosses the
  /// layer's plane, in layer coordinates plus the origin (the cluster
  /// convention; the tracking frame itself for an untilted layer).
  static void Crossing(const CalorimeterLayer& layer, const TrackAtDetector& track, double& x,
                       double& y);

private:
  struct LayerState {
    std::vector<double> deposit;                // this event, per block (GeV)
    std::vector<char> dead, hot;                // per block
    std::vector<double> truthX, truthY, truthE; // per track: crossing and deposit (GeV)
  };
  enum EStream { kDeposit = 0, kAdcNoise, kHot, kPion, kNumStreams };

  bool MarkBlocks(const std::vector<std::string>& names, bool hot);
  /// Spreads energy E (GeV) around (x, y) (layer coordinates plus origin)
  /// over the layer's blocks; returns what the blocks received.
  double Spread(int layer, double x, double y, double E, double width);
  void AddPion();
  int AdcValue(int layer, int block);

  std::vector<CalorimeterLayer> fLayers; // preshower, shower
  double fPcentral;
  CalorimeterResponse fResponse;
  CalorimeterNoise fNoise;
  std::vector<TRandom3> fRng; // indexed by EStream
  std::vector<LayerState> fLayerState;

  // truth of the current event (branches besides the per-layer ones)
  int fPionEvent = 0;
  double fPionX = 0, fPionY = 0;

  // run totals
  long fEvents = 0, fTracks = 0, fPions = 0;
  double fTotDeposit[2] = {0, 0};
};

} // namespace Evgen

#endif
