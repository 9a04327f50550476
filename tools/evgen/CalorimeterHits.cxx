/*
 * Simulates what the calorimeter's ADCs record for an event. Init marks the dead and hot blocks
 * once; each event then takes StartEvent, AddTrack per proton and FinishEvent, which may add a
 * pion and writes the raw hits. Deposits collect per layer and block in GeV and become ADC counts
 * only in FinishEvent, so whatever deposits energy must come before it. The first layer is treated
 * as the preshower, the second as the shower.
 */
#include "CalorimeterHits.h"

#include "SpectrometerTransport.h"

#include "TError.h"
#include "TMath.h"
#include "TOxRawWriter.h"
#include "TTree.h"

#include <algorithm>
#include <ostream>

namespace Evgen {

namespace {
const double kNoPion = 1e38; // the framework's kBig: no pion in the event
}

CalorimeterHits::CalorimeterHits(const std::vector<CalorimeterLayer>& layers, double pcentral,
                                 const CalorimeterResponse& response, const CalorimeterNoise& noise,
                                 unsigned seed)
  : fLayers(layers), fPcentral(pcentral), fResponse(response), fNoise(noise)
{
  // A generator per purpose, so that switching pions on or off leaves the random sequences of the
  // proton deposits and the ADC noise unchanged.
  for (int s = 0; s < kNumStreams; ++s)
    fRng.emplace_back(seed * 2654435761u + 300u + unsigned(s));
  fLayerState.resize(fLayers.size());
  for (size_t l = 0; l < fLayers.size(); ++l) {
    const size_t n = size_t(fLayers[l].NumBlocks());
    fLayerState[l].deposit.assign(n, 0);
    fLayerState[l].dead.assign(n, 0);
    fLayerState[l].hot.assign(n, 0);
  }
}

bool CalorimeterHits::MarkBlocks(const std::vector<std::string>& names, bool hot)
{
  for (const std::string& name : names) {
    const auto colon = name.find(':');
    const std::string layer = name.substr(0, colon);
    char* end = nullptr;
    const long block =
      colon == std::string::npos ? 0 : std::strtol(name.c_str() + colon + 1, &end, 10);
    size_t l = 0;
    while (l < fLayers.size() && fLayers[l].name != layer)
      ++l;
    // "sh:12" marks index 11 of layer sh. Without a colon end stays null, and "sh:" converts to 0,
    // so both are refused, as is text after the number.
    if (l == fLayers.size() || !end || *end || block < 1 || block > fLayers[l].NumBlocks()) {
      ::Error("CalorimeterHits::Init",
              "%s block \"%s\" is not LAYER:N with a layer ps or sh "
              "and a block number of that layer.",
              hot ? "Hot" : "Dead", name.c_str());
      return false;
    }
    (hot ? fLayerState[l].hot : fLayerState[l].dead)[size_t(block - 1)] = 1;
  }
  return true;
}

// The marks last for the whole run, as StartEvent leaves them alone. A block in both lists acts as
// hot, because AdcValue tests that first.
bool CalorimeterHits::Init()
{
  return MarkBlocks(fNoise.deadBlocks, false) && MarkBlocks(fNoise.hotBlocks, true);
}

void CalorimeterHits::StartEvent()
{
  for (auto& s : fLayerState) {
    std::fill(s.deposit.begin(), s.deposit.end(), 0.);
    s.truthX.clear();
    s.truthY.clear();
    s.truthE.clear();
  }
  fPionEvent = 0;
  fPionX = fPionY = kNoPion;
}

void CalorimeterHits::Crossing(const CalorimeterLayer& layer, const TrackAtDetector& track,
                               double& x, double& y)
{
  // Follows the track in a straight line to the layer's z, then turns the offset from the origin
  // by the tilt, so that the result lines up with the block grid Spread uses. At angle 0 with
  // origin (0, 0, 2), x 0.1 and slope 0.05 give 0.2.
  const double z = layer.origin.Z();
  const double u = track.x + track.theta * z - layer.origin.X();
  const double v = track.y + track.phi * z - layer.origin.Y();
  const double c = TMath::Cos(layer.angle), s = TMath::Sin(layer.angle);
  x = layer.origin.X() + c * u + s * v;
  y = layer.origin.Y() - s * u + c * v;
}

// The share of a block is the product of the profile's integrals over the
// block's extent in x and in y.
double CalorimeterHits::Spread(int l, double x, double y, double E, double width)
{
  const CalorimeterLayer& layer = fLayers[size_t(l)];
  // Integral of a Gaussian of sigma width over one block, so width must be above zero. A hit at
  // the centre of a block with half equal to width leaves about 68% there in this direction.
  auto share = [width](double centre, double half, double at) {
    const double k = 1 / (width * TMath::Sqrt2());
    return 0.5 * (TMath::Erf((centre + half - at) * k) - TMath::Erf((centre - half - at) * k));
  };
  // The spacing may be negative, when rows or columns run toward smaller coordinates; only the
  // extent needs its size.
  const double hx = TMath::Abs(layer.dx) / 2, hy = TMath::Abs(layer.dy) / 2;
  double total = 0;
  for (int r = 0; r < layer.nrows; ++r) {
    const double fx = share(layer.origin.X() + layer.x0 + r * layer.dx, hx, x);
    for (int c = 0; c < layer.ncols; ++c) {
      const double e = E * fx * share(layer.origin.Y() + layer.y0 + c * layer.dy, hy, y);
      fLayerState[size_t(l)].deposit[size_t(layer.Index(r, c))] += e;
      total += e;
    }
  }
  // Less than E when part of the profile falls outside the grid.
  return total;
}

void CalorimeterHits::AddTrack(int, const TrackAtDetector& track)
{
  const double p = fPcentral * (1 + track.dp);
  const double kinetic = TMath::Sqrt(p * p + kProtonMass * kProtonMass) - kProtonMass;
  TRandom3& rng = fRng[kDeposit];
  // Each draw is cut to the energy still available, so the two layers together never take more
  // than the kinetic energy.
  const double ePs = std::clamp(
    rng.Gaus(fResponse.preshowerDeposit, fResponse.preshowerSpread * fResponse.preshowerDeposit),
    0., kinetic);
  const double left = kinetic - ePs;
  const double eSh = std::clamp(rng.Gaus(fResponse.showerFraction * left,
                                         fResponse.showerSpread * fResponse.showerFraction * left),
                                0., left);
  const double energy[2] = {ePs, eSh};
  const double width[2] = {fResponse.preshowerWidth, fResponse.showerWidth};
  for (size_t l = 0; l < fLayers.size() && l < 2; ++l) {
    double x = 0, y = 0;
    Crossing(fLayers[l], track, x, y);
    const double got = Spread(int(l), x, y, energy[l], width[l]);
    fLayerState[l].truthX.push_back(x);
    fLayerState[l].truthY.push_back(y);
    // Records the energy that landed in blocks, not the energy drawn. The three truth vectors grow
    // together, so one index means one track.
    fLayerState[l].truthE.push_back(got);
    fTotDeposit[l] += got;
  }
  ++fTracks;
}

// A pion straight through both layers at a point drawn flat over the
// shower's face.
void CalorimeterHits::AddPion()
{
  TRandom3& rng = fRng[kPion];
  if (!fNoise.pion || rng.Rndm() >= fNoise.pionProb || fLayers.size() < 2)
    return;
  const CalorimeterLayer& sh = fLayers[1];
  // The range runs between the centres of the outermost blocks: 5 rows from -0.2 in steps of 0.1
  // give -0.2 to 0.2. A negative spacing swaps the ends, hence min and max below.
  const double xa = sh.origin.X() + sh.x0, xb = xa + (sh.nrows - 1) * sh.dx;
  const double ya = sh.origin.Y() + sh.y0, yb = ya + (sh.ncols - 1) * sh.dy;
  fPionX = rng.Uniform(std::min(xa, xb), std::max(xa, xb));
  fPionY = rng.Uniform(std::min(ya, yb), std::max(ya, yb));
  fPionEvent = 1;
  const double mean[2] = {fResponse.pionPreshower, fResponse.pionShower};
  const double width[2] = {fResponse.preshowerWidth, fResponse.showerWidth};
  // The sum Spread returns is not used, so the truth energies and the mean deposits of the summary
  // stay those of protons alone.
  for (int l = 0; l < 2; ++l)
    Spread(l, fPionX, fPionY, std::max(0., rng.Gaus(mean[l], 0.3 * mean[l])), width[l]);
  ++fPions;
}

int CalorimeterHits::AdcValue(int l, int block)
{
  const CalorimeterLayer& layer = fLayers[size_t(l)];
  const LayerState& s = fLayerState[size_t(l)];
  const double ped = layer.ped[size_t(block)];
  // Noise is drawn for hot and dead blocks too, which keeps the sequence independent of the marks.
  // A deposit of 0.05 GeV at 0.5 MeV per count adds 100 counts; a dead block or one with zero gain
  // shows pedestal and noise only.
  double value = ped + fRng[kAdcNoise].Gaus(0, fResponse.adcNoise);
  if (s.hot[size_t(block)])
    value = fRng[kHot].Uniform(ped, kAdcMax);
  else if (!s.dead[size_t(block)] && layer.gain[size_t(block)] != 0)
    value += s.deposit[size_t(block)] * 1e3 / layer.gain[size_t(block)];
  return std::clamp(int(TMath::Nint(value)), 0, kAdcMax);
}

void CalorimeterHits::FinishEvent(TOxRawEvent& raw)
{
  // Must precede the loop, which digitises the deposits. Every channel of every module is written,
  // even with no energy in its block.
  AddPion();
  for (size_t l = 0; l < fLayers.size(); ++l)
    for (const AdcModule& m : fLayers[l].modules)
      for (int chan = m.lo; chan <= m.hi; ++chan)
        raw.AddHit(m.crate, m.slot, chan,
                   uint32_t(AdcValue(int(l), m.blocks[size_t(chan - m.lo)])));
  ++fEvents;
}

// The tree keeps the addresses of these members, so this object must stay in place and fLayerState
// must not be resized while the tree is filled.
void CalorimeterHits::DefineBranches(TTree& tree)
{
  for (size_t l = 0; l < fLayers.size(); ++l) {
    const std::string base = "cal_" + fLayers[l].name + "_";
    tree.Branch((base + "x").c_str(), &fLayerState[l].truthX);
    tree.Branch((base + "y").c_str(), &fLayerState[l].truthY);
    tree.Branch((base + "edep").c_str(), &fLayerState[l].truthE);
  }
  tree.Branch("cal_pion", &fPionEvent);
  tree.Branch("cal_pion_x", &fPionX);
  tree.Branch("cal_pion_y", &fPionY);
}

void CalorimeterHits::PrintSummary(std::ostream& out) const
{
  out << "  calorimeter: " << fTracks << " protons, mean deposit";
  for (size_t l = 0; l < fLayers.size() && l < 2; ++l)
    out << " " << fLayers[l].name << " " << (fTracks ? 1e3 * fTotDeposit[l] / fTracks : 0)
        << " MeV";
  out << "; " << fPions << " pions, " << fNoise.deadBlocks.size() << " dead and "
      << fNoise.hotBlocks.size() << " hot blocks\n";
}

} // namespace Evgen
