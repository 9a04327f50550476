/*
 * Turns the ADC channels of one calorimeter layer into block amplitudes and a cluster around the
 * strongest block. ReadDatabase collects a whole file in a Layout and only then calls Commit,
 * which builds the maps, arrays and blocks that the event methods index. Per event the order is
 * Decode, CoarseProcess, FineProcess: Decode clears the last event and fills the amplitudes,
 * CoarseProcess sums a window of them into a cluster, and FineProcess copies the clusters to the
 * output arrays. Clusters point at blocks, so replacing the blocks also means dropping the
 * clusters.
 */
#include "TOxCVShower.h"

#include "TOxCVShowerBlock.h"
#include "TOxCVShowerCluster.h"
#include "TOxCVShowerDBReader.h"

#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxVarList.h"

#include "TMath.h"

#include <algorithm>
#include <cstdio>
#include <string>

ClassImp(TOxCVShower);

namespace {

constexpr Int_t kWindowBlocks = 9;     // capacity of the layer's own clusters (3 x 3)
constexpr UInt_t kMaxChannels = 65535; // channels of one module: fNChan is 16-bit
constexpr Int_t kMaxBlocks = 65535;    // block numbers of the channel map are 16-bit

// Does nothing for a null array or a count of 0, which lets ClearEvent run on a layer whose arrays
// do not exist yet.
template <typename T>
void Zero(T* array, Int_t n)
{
  if (array && n > 0)
    std::fill(array, array + n, T(0));
}

// The bounds check shared by the array accessors; a null array counts as empty, so they can be
// called before a database was read.
template <typename T>
T Entry(const T* array, Int_t n, Int_t i, T outside)
{
  return (array && i >= 0 && i < n) ? array[i] : outside;
}

} // namespace

/// Everything one database file says, read in full before any of it is
/// taken over.
struct TOxCVShower::Layout {
  // nelem is columns x rows, or kMaxBlocks + 1 when the product is larger; nclbl is the size of a
  // full cluster window.
  Int_t ncols = 0, nrows = 0, nelem = 0, nclbl = 0;
  TOxDetMap modules;
  std::vector<std::vector<UShort_t>> chanMap;
  Float_t origin[3] = {0, 0, 0};
  Float_t size[3] = {0, 0, 0};
  Float_t angle = 0;      // deg
  Float_t x0 = 0, y0 = 0; // centre of block row 0, column 0
  Float_t dx = 0, dy = 0; // block spacings (signed)
  Float_t emin = 0;
  Int_t maxNClust = 0;
  std::vector<Float_t> ped, gain;
};

TOxCVShower::TOxCVShower(const char* name, const char* description, TOxApparatus* apparatus)
  : TOxPidDetector(name, description, apparatus)
{
}

TOxCVShower::TOxCVShower() = default;

TOxCVShower::~TOxCVShower()
{
  // The variables refer to members of this object by name, so they are removed before the arrays
  // behind them are freed.
  if (fVarsDefined)
    RemoveVariables();
  DeleteArrays();
}

void TOxCVShower::Clear(Option_t*) {}

Int_t TOxCVShower::DefineVariables(EMode mode)
{
  // Repeating kDefine is a successful no-op, so the same names are not registered twice.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  const RVarDef vars[] = {
    {"nhit",   "Number of hits",                     "fNhits"},
    {"a",      "Raw ADC amplitudes",                 "fA"},
    {"a_p",    "Ped-subtracted ADC amplitudes",      "fA_p"},
    {"a_c",    "Calibrated ADC amplitudes",          "fA_c"},
    {"asum_p", "Sum of ped-subtracted ADCs",         "fAsum_p"},
    {"asum_c", "Sum of calibrated ADCs",             "fAsum_c"},
    {"nclust", "Number of clusters",                 "fNclust"},
    {"e",      "Energy (MeV) of largest cluster",    "fE"},
    {"x",      "x-position (m) of largest cluster",  "fX"},
    {"y",      "y-position (m) of largest cluster",  "fY"},
    {"mult",   "Multiplicity of largest cluster",    "fMult"},
    {"nblk",   "Numbers of blocks in main cluster",  "fNblk"},
    {"eblk",   "Energies of blocks in main cluster", "fEblk"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  return DefineVarsFromList(vars, mode, "");
}

// ---- database ------------------------------------------------------------

namespace {

/// The grid line: columns and rows, and the window size they give.
bool ReadGrid(TOxCVShowerDBReader& in, Int_t& ncols, Int_t& nrows)
{
  return in.Skip(2) && in.Read(ncols, "the number of columns") &&
         in.Read(nrows, "the number of rows");
}

/// Module lines "crate slot first last" up to one whose crate is negative.
/// Returns "" or the error.
std::string ReadModules(TOxCVShowerDBReader& in, TOxDetMap& modules)
{
  if (!in.Skip(2))
    return in.GetError();
  for (;;) {
    Int_t crate = 0, slot = 0, lo = 0, hi = 0;
    if (!in.Read(crate, "a module's crate (a negative crate ends the list)"))
      return in.GetError();
    // Only the crate is read from the closing line; slot and channels are not asked for there.
    if (crate < 0)
      break;
    // Taken while the reader is still at this module, for the messages further down.
    const int line = in.LineNumber();
    if (!in.Read(slot, "the module's slot") || !in.Read(lo, "the module's first channel") ||
        !in.Read(hi, "the module's last channel"))
      return in.GetError();
    const Int_t index = Int_t(modules.GetSize());
    // Equal limits are allowed and mean one channel. With hi below lo excluded, the count hi - lo
    // + 1 is at least 1: 0 to 15 gives 16.
    if (hi < lo)
      return Form("No channels defined for module %d.", index);
    if (UInt_t(hi - lo) + 1 > kMaxChannels)
      return Form("Module %d has %u channels, more than %u (line %d).", index, UInt_t(hi - lo) + 1,
                  kMaxChannels, line);
    // A negative result has two causes worth telling apart: the map is full, or this module was
    // not accepted.
    if (modules.AppendModule(crate, slot, lo, hi, 0, 0, -1, -1) < 0) {
      if (modules.GetSize() >= TOxDetMap::kMaxModules)
        return Form("Too many DetMap modules (maximum allowed - %d).", TOxDetMap::kMaxModules);
      return Form("Module %d refused (line %d).", index, line);
    }
    if (!in.Skip())
      return in.GetError();
  }
  if (!in.Skip())
    return in.GetError();
  if (modules.GetSize() == 0)
    return "No modules defined in detector map.";
  return "";
}

/// One line of block numbers per module, each checked against the grid.
std::string ReadChannelMap(TOxCVShowerDBReader& in, const TOxDetMap& modules, Int_t nelem,
                           std::vector<std::vector<UShort_t>>& chanMap)
{
  if (!in.Skip())
    return in.GetError();
  // The outer index is the module's index in the detector map and the inner one its channel minus
  // its first channel. Decode relies on both.
  chanMap.assign(modules.GetSize(), {});
  for (UInt_t i = 0; i < modules.GetSize(); ++i) {
    const UInt_t nchan = modules.GetModule(i)->GetNchan();
    chanMap[i].resize(nchan);
    for (UInt_t k = 0; k < nchan; ++k) {
      Int_t block = 0;
      if (!in.Read(block, "a block number of the channel map"))
        return in.GetError();
      // Decode uses these numbers as array indices without a further check, so a number outside
      // the grid has to be stopped here.
      if (block < 1 || block > nelem)
        return Form("Block number %d of channel %u of module %u is outside 1 ... %d "
                    "(line %d).",
                    block, k, i, nelem, in.LineNumber());
      // The 16-bit cast loses nothing: CheckSizes has already refused grids of more than
      // kMaxBlocks blocks.
      chanMap[i][k] = UShort_t(block);
    }
    if (!in.Skip())
      return in.GetError();
  }
  return "";
}

// Every real value of a layer file must be finite: a NaN or infinite
// pedestal, gain, position or spacing gives NaN amplitudes or positions.
bool ReadFloats(TOxCVShowerDBReader& in, Float_t* values, Int_t n, const char* what)
{
  for (Int_t i = 0; i < n; ++i)
    if (!in.ReadFinite(values[i], what))
      return false;
  return true;
}

} // namespace

// Fails unless the grid is usable and, once arrays exist, of the same size.
Int_t TOxCVShower::CheckSizes(const Layout& db) const
{
  const TString here = Here("ReadDatabase()");
  // The per-block and per-window arrays are allocated once, so a later read must need the same
  // lengths. The shape may still change: 4 x 6 and 6 x 4 both have 24 blocks and windows of 9.
  if (fInitDone && (db.nelem != fNelem || db.nclbl != fNclublk)) {
    Error(here.Data(), "Cannot re-initalize with different number of blocks or blocks per cluster. "
                       "Detector not re-initialized.");
    return kInitError;
  }
  // Rows and columns are tested one by one because two negative numbers would give a positive
  // product.
  if (db.nrows < 1 || db.ncols < 1 || db.nclbl < 1 || db.nelem > kMaxBlocks) {
    Error(here.Data(), "Illegal number of rows or columns: %d %d", db.nrows, db.ncols);
    return kInitError;
  }
  return kOK;
}

Int_t TOxCVShower::ReadDatabase(const TDatime& date)
{
  RemoveVariables();
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  const TString here = Here("ReadDatabase()");
  TOxCVShowerDBReader in(file, OxDB::GetFileName(file));
  // Reports the reason and closes the file, so that an early return through it does not leave the
  // file open.
  auto fail = [&](const std::string& message) {
    Error(here.Data(), "%s", message.c_str());
    std::fclose(file);
    return kInitError;
  };

  Layout db;
  if (!ReadGrid(in, db.ncols, db.nrows))
    return fail(in.GetError());
  const Long64_t nelem = Long64_t(db.ncols) * db.nrows;
  // The product is formed in 64 bits and capped before it is narrowed. A 300 x 300 grid has 90000
  // blocks, becomes 65536 here and is refused by CheckSizes.
  db.nelem = nelem > kMaxBlocks ? kMaxBlocks + 1 : Int_t(nelem);
  // A grid with fewer than three rows or columns has a smaller window: 2 rows and 5 columns give 2
  // x 3 = 6 blocks.
  db.nclbl = std::min(3, db.nrows) * std::min(3, db.ncols);
  // CheckSizes prints its own message, so only the file is closed here. It has to run before the
  // channel map is read, which is checked against nelem.
  if (CheckSizes(db) != kOK) {
    std::fclose(file);
    return kInitError;
  }
  std::string error = ReadModules(in, db.modules);
  if (!error.empty())
    return fail(error);
  error = ReadChannelMap(in, db.modules, db.nelem, db.chanMap);
  if (!error.empty())
    return fail(error);

  // geometry, then the block grid and the cluster limit, a comment line
  // before each value and a blank or comment line after
  if (!(in.Skip() && ReadFloats(in, db.origin, 3, "the layer's origin (x y z)") && in.Skip(2) &&
        ReadFloats(in, db.size, 3, "the layer's size (x y z)") && in.Skip(2) &&
        in.ReadFinite(db.angle, "the tilt angle (deg)") && in.Skip(2) &&
        in.ReadFinite(db.x0, "x of block row 0, column 0") &&
        in.ReadFinite(db.y0, "y of block row 0, column 0") && in.Skip(2) &&
        in.ReadFinite(db.dx, "the block spacing in x") &&
        in.ReadFinite(db.dy, "the block spacing in y") && in.Skip(2) &&
        in.ReadFinite(db.emin, "the energy threshold") && in.Skip(2) &&
        in.ReadAnyBase(db.maxNClust, "the maximum number of clusters")))
    return fail(in.GetError());
  if (db.maxNClust < 1)
    return fail(Form("The maximum number of clusters must be at least 1, not %d (line %d).",
                     db.maxNClust, in.LineNumber()));
  // a block belongs to one cluster at most: more places would only take memory
  if (db.maxNClust > db.nelem) {
    Warning(here.Data(),
            "File %s, line %d: the maximum number of clusters %d is above the "
            "number of blocks; %d is used.",
            OxDB::GetFileName(file), in.LineNumber(), db.maxNClust, db.nelem);
    db.maxNClust = db.nelem;
  }
  if (!in.Skip(2))
    return fail(in.GetError());

  // calibration: the block valid at the run date, else the values that follow
  if (SeekDBdate(file, date, kFALSE) == 0 && !fConfig.IsNull())
    SeekDBconfig(file, fConfig.Data(), "config", kFALSE);
  // One line is passed over before the pedestals, and a second one when the first begins with '['.
  std::string line;
  if (!in.ReadLine(line) || (!line.empty() && line[0] == '[' && !in.ReadLine(line)))
    return fail(in.GetError());
  // Values are in block index order, pedestals first and then gains, one of each for every block.
  db.ped.resize(db.nelem);
  db.gain.resize(db.nelem);
  if (!ReadFloats(in, db.ped.data(), db.nelem, "a pedestal") || !in.Skip(2) ||
      !ReadFloats(in, db.gain.data(), db.nelem, "a gain"))
    return fail(in.GetError());
  std::fclose(file);

  // The previous layout, arrays and calibration are untouched up to this call; a failed read has
  // returned before it.
  Commit(db);
  return kOK;
}

// Takes over a layout that was read in full.
void TOxCVShower::Commit(Layout& db)
{
  fNelem = db.nelem;
  fNrows = db.nrows;
  fNcols = db.ncols;
  fNclublk = db.nclbl;
  fDetMap->Clear();
  fNChan.clear();
  // Modules are copied in their reading order, which keeps index i of fDetMap in step with
  // fChanMap[i].
  for (UInt_t i = 0; i < db.modules.GetSize(); ++i) {
    const TOxDetMap::Module* m = db.modules.GetModule(i);
    fDetMap->AppendModule(m->crate, m->slot, m->lo, m->hi, 0, 0, -1, -1);
    fNChan.push_back(UShort_t(m->GetNchan()));
  }
  fChanMap = std::move(db.chanMap);

  fOrigin.SetXYZ(db.origin[0], db.origin[1], db.origin[2]);
  for (int i = 0; i < 3; ++i)
    fDetSize[i] = db.size[i];
  fdZ = TMath::Abs(db.size[2]);
  const Double_t angle = db.angle * TMath::DegToRad();
  tan_angle = TMath::Tan(angle);
  sin_angle = TMath::Sin(angle);
  cos_angle = TMath::Cos(angle);
  DefineAxes(angle);

  // Only the first successful read allocates; later ones reuse the arrays, whose lengths
  // CheckSizes has compared with the new layout.
  if (!fInitDone) {
    AllocateArrays(fNelem, fNclublk);
    fInitDone = kTRUE;
  }
  fdX = TMath::Abs(db.dx);
  fdY = TMath::Abs(db.dy);
  fEmin = db.emin;
  std::copy(db.ped.begin(), db.ped.end(), fPed);
  std::copy(db.gain.begin(), db.gain.end(), fGain);
  // Needs fPed and fGain already filled, since each block is constructed with its own pedestal and
  // gain.
  BuildBlocks(db);
  // Has to follow BuildBlocks at once: until it runs, clusters of the last event still point at
  // the blocks just destroyed.
  AllocateClusterArrays(db.maxNClust);
  ClearEvent();
}

void TOxCVShower::AllocateArrays(Int_t nelem, Int_t nclbl)
{
  // The empty parentheses set every element to 0.
  fBlockX = new Float_t[nelem]();
  fBlockY = new Float_t[nelem]();
  fPed = new Float_t[nelem]();
  fGain = new Float_t[nelem]();
  fA = new Float_t[nelem]();
  fA_p = new Float_t[nelem]();
  fA_c = new Float_t[nelem]();
  fNblk = new Int_t[nclbl]();
  fEblk = new Float_t[nclbl]();
}

// Block index i = column x rows + row; rows run along x, columns along y.
void TOxCVShower::BuildBlocks(const Layout& db)
{
  fBlocks.clear();
  fBlocks.resize(fNelem);
  fBlkGrid.assign(fNrows, std::vector<TOxCVShowerBlock*>(fNcols, nullptr));
  for (Int_t c = 0; c < fNcols; ++c)
    for (Int_t r = 0; r < fNrows; ++r) {
      // With 4 rows, column 2 and row 1 give block 2 x 4 + 1 = 9.
      const Int_t i = BlockColRowToNumber(c, r);
      // The spacings keep their sign here, so a negative dx makes x fall with the row; fdX and fdY
      // hold only the absolute values.
      fBlockX[i] = db.x0 + r * db.dx;
      fBlockY[i] = db.y0 + c * db.dy;
      fBlocks[i] =
        std::make_unique<TOxCVShowerBlock>(fBlockX[i], fBlockY[i], fPed[i], fGain[i], r, c);
      // The grid holds plain pointers into fBlocks, so both have to be rebuilt together.
      fBlkGrid[r][c] = fBlocks[i].get();
    }
}

void TOxCVShower::AllocateClusterArrays(Int_t maxNClust)
{
  // the previous event's clusters point at the blocks just replaced
  fClusters.clear();
  fSpareClusters.clear();
  // Must be 0 before RecycleClusters runs again, because that loop reads the first fNclust places
  // of the new vector.
  fNclust = 0;
  delete[] fE;
  delete[] fX;
  delete[] fY;
  delete[] fMult;
  fMaxNClust = maxNClust;
  // Creates null places. The vector keeps this length from event to event and fNclust alone tells
  // how many are in use, so AddCluster can index it directly.
  fClusters.resize(fMaxNClust);
  fE = new Float_t[fMaxNClust]();
  fX = new Float_t[fMaxNClust]();
  fY = new Float_t[fMaxNClust]();
  fMult = new Int_t[fMaxNClust]();
}

void TOxCVShower::DeleteArrays()
{
  // With the channel map empty, Decode visits no module.
  fNChan.clear();
  fChanMap.clear();
  for (Float_t** a :
       {&fBlockX, &fBlockY, &fPed, &fGain, &fA, &fA_p, &fA_c, &fE, &fX, &fY, &fEblk}) {
    // The pointers are set to null so that a second call, such as the one from the destructor,
    // deletes nothing twice.
    delete[] *a;
    *a = nullptr;
  }
  delete[] fMult;
  fMult = nullptr;
  delete[] fNblk;
  fNblk = nullptr;
  fClusters.clear();
  fSpareClusters.clear();
  fBlkGrid.clear();
  fBlocks.clear();
  fNclust = 0;
  // A capacity of 0 makes AddCluster refuse and LoadMCHitAt stop with a warning.
  fMaxNClust = 0;
}

// ---- event ---------------------------------------------------------------

// The previous event's clusters are kept aside for reuse, so that a
// steady event loop allocates nothing; no more are kept than one event can
// hold, so that clusters a script adds every event do not pile up.
void TOxCVShower::RecycleClusters()
{
  for (Int_t i = 0; i < fNclust; ++i) {
    // Clusters of another capacity, which AddCluster can bring in, are not kept: NewCluster hands
    // out spares as they are and its callers count on kWindowBlocks places.
    if (fClusters[i] && fClusters[i]->GetNMaxBlocks() == kWindowBlocks &&
        Int_t(fSpareClusters.size()) < fMaxNClust)
      fSpareClusters.push_back(std::move(fClusters[i]));
    // Deletes a cluster that was not kept; for one moved to the spares the place is already null.
    fClusters[i].reset();
  }
  fNclust = 0;
}

TOxCVShowerCluster* TOxCVShower::NewCluster()
{
  if (fSpareClusters.empty())
    return new TOxCVShowerCluster(kWindowBlocks);
  // Ownership passes to the caller as a plain pointer, to be handed on to AddCluster or put back
  // among the spares.
  TOxCVShowerCluster* cluster = fSpareClusters.back().release();
  fSpareClusters.pop_back();
  // A spare still carries the contents of its last event, so it is cleared on the way out, not
  // when it is put aside.
  cluster->ClearEvent();
  return cluster;
}

void TOxCVShower::ClearEvent()
{
  // Resetting both flags is what lets CoarseProcess and FineProcess work again for the next event.
  fCoarseProcessed = fFineProcessed = kFALSE;
  fNhits = 0;
  fAsum_p = fAsum_c = 0;
  fTRX = fTRY = 0;
  RecycleClusters();
  Zero(fA, fNelem);
  Zero(fA_p, fNelem);
  Zero(fA_c, fNelem);
  Zero(fE, fMaxNClust);
  Zero(fX, fMaxNClust);
  Zero(fY, fMaxNClust);
  Zero(fMult, fMaxNClust);
  Zero(fNblk, fNclublk);
  Zero(fEblk, fNclublk);
  for (auto& block : fBlocks)
    block->ClearEvent();
}

Int_t TOxCVShower::Decode(const TOxEvData& evdata)
{
  ClearEvent();
  // Takes the smaller of the two counts, so that a module without a channel map entry is not
  // looked up.
  const UInt_t nmodules = std::min<UInt_t>(fDetMap->GetSize(), UInt_t(fChanMap.size()));
  for (UInt_t i = 0; i < nmodules; ++i) {
    const TOxDetMap::Module* m = fDetMap->GetModule(i);
    const Int_t crate = Int_t(m->crate), slot = Int_t(m->slot);
    const Int_t lo = Int_t(m->lo), hi = Int_t(m->hi);
    const std::vector<UShort_t>& blocks = fChanMap[i];
    const Int_t nchan = evdata.GetNumChan(crate, slot);
    for (Int_t j = 0; j < nchan; ++j) {
      const Int_t chan = evdata.GetNextChan(crate, slot, j);
      // A slot may deliver channels beyond the range given to this layer; they are neither stored
      // nor counted as hits.
      if (chan < lo || chan > hi)
        continue;
      // Entries follow the channels from lo and hold block numbers from 1. With lo 16, channel 18
      // reads entry 2; if that is 5, the block index is 4.
      const Int_t b = blocks[chan - lo] - 1;
      fA[b] = Float_t(evdata.GetData(crate, slot, chan, 0));
      // Raw 250, pedestal 200 and gain 0.5 give fA_p = 50 and fA_c = 25.
      fA_p[b] = fA[b] - fPed[b];
      fA_c[b] = fA_p[b] * fGain[b];
      // Amplitudes below the pedestal stay negative in the block arrays but are left out of the
      // sums, so they do not cancel real signals.
      if (fA_p[b] > 0)
        fAsum_p += fA_p[b];
      if (fA_c[b] > 0)
        fAsum_c += fA_c[b];
      ++fNhits;
    }
  }
  if (fDebug > 3)
    PrintBlockTable();
  return fNhits;
}

// Three blocks a line; the table runs down its rows, so block i + k x rows
// stands in column k and every block appears once.
void TOxCVShower::PrintBlockTable() const
{
  std::printf("\nShower Detector %s:\n", GetPrefix());
  for (int k = 0; k < 3; ++k)
    std::printf("  Block  ADC  ADC_p  ");
  std::printf("\n");
  // Rounded up: 7 blocks need 3 lines, with blocks 1 4 7, then 2 5, then 3 6.
  const Int_t rows = (fNelem + 2) / 3;
  for (Int_t i = 0; i < rows; ++i) {
    for (Int_t k = 0; k < 3 && i + k * rows < fNelem; ++k) {
      const Int_t b = i + k * rows;
      std::printf("  %3d  %5.0f  %5.0f  ", b + 1, fA[b], fA_p[b]);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

// Finds the block with the largest amplitude, sums the window around it and stores the result as a
// cluster. The output arrays stay untouched until FineProcess.
Int_t TOxCVShower::CoarseProcess(TClonesArray&)
{
  // A null fA_c means that no arrays exist, before the first database read or after DeleteArrays.
  if (fCoarseProcessed || !fA_c)
    return 0;
  // negative calibrated amplitudes count as 0
  auto value = [this](Int_t row, Int_t col) {
    return std::max(fA_c[BlockColRowToNumber(col, row)], 0.f);
  };
  // the first strictly largest value, rows outer, columns inner
  Int_t rowmax = 0, colmax = 0;
  // Starting at 0 with a strict comparison leaves row 0, column 0 as the maximum when no amplitude
  // is positive; a cluster of energy 0 is then still made there.
  Float_t vmax = 0;
  for (Int_t r = 0; r < fNrows; ++r)
    for (Int_t c = 0; c < fNcols; ++c)
      if (value(r, c) > vmax) {
        vmax = value(r, c);
        rowmax = r;
        colmax = c;
      }
  // The window is cut at the grid edge, not shifted inwards: a maximum in the corner of a 4 x 6
  // grid gives 2 x 2 = 4 blocks.
  const Int_t r0 = std::max(rowmax - 1, 0), r1 = std::min(rowmax + 1, fNrows - 1);
  const Int_t c0 = std::max(colmax - 1, 0), c1 = std::min(colmax + 1, fNcols - 1);
  TOxCVShowerCluster* cluster = NewCluster();
  Float_t sum = 0;
  Int_t k = 0;
  for (Int_t r = r0; r <= r1; ++r)
    for (Int_t c = c0; c <= c1; ++c) {
      // Filled row by row from the start. A cut window leaves the remaining places at the 0 that
      // ClearEvent wrote, and k cannot pass fNclublk, the size of a full window.
      fEblk[k++] = value(r, c);
      sum += value(r, c);
      cluster->AddBlock(fBlkGrid[r][c]);
    }
  const Int_t imax = BlockColRowToNumber(colmax, rowmax);
  cluster->SetE(sum);
  // The position is the centre of the strongest block plus the layer's origin, not an
  // energy-weighted mean.
  cluster->SetX(fBlockX[imax] + fOrigin.X());
  cluster->SetY(fBlockY[imax] + fOrigin.Y());
  // AddCluster refuses when clusters added earlier have taken all places. The cluster is then
  // still owned here and goes back to the spares instead of leaking.
  if (!AddCluster(cluster))
    fSpareClusters.emplace_back(cluster);
  fCoarseProcessed = kTRUE;
  return 0;
}

Int_t TOxCVShower::FineProcess(TClonesArray&)
{
  if (fFineProcessed)
    return 0;
  // Only the first fNclust entries are written; those above keep the 0 from ClearEvent.
  for (Int_t i = 0; i < fNclust; ++i) {
    fE[i] = fClusters[i]->GetE();
    fX[i] = fClusters[i]->GetX();
    fY[i] = fClusters[i]->GetY();
    fMult[i] = fClusters[i]->GetMult();
  }
  fFineProcessed = kTRUE;
  return 0;
}

// ---- clusters ------------------------------------------------------------

Bool_t TOxCVShower::AddCluster(TOxCVShowerCluster* cluster)
{
  if (!cluster || fNclust >= fMaxNClust)
    return kFALSE;
  // The place takes ownership, so the caller must not delete the cluster after a true result.
  fClusters[fNclust++].reset(cluster);
  return kTRUE;
}

Bool_t TOxCVShower::AddCluster(TOxCVShowerCluster& cluster)
{
  // Tested before the copy is made, so the AddCluster call below cannot refuse the released
  // pointer and leak it.
  if (fNclust >= fMaxNClust)
    return kFALSE;
  auto copy = std::make_unique<TOxCVShowerCluster>(cluster.GetNMaxBlocks());
  copy->SetE(cluster.GetE());
  copy->SetX(cluster.GetX());
  copy->SetY(cluster.GetY());
  copy->SetMult(cluster.GetMult());
  return AddCluster(copy.release());
}

Bool_t TOxCVShower::RemoveCluster(Int_t i)
{
  if (i < 0 || i >= fNclust)
    return kFALSE;
  // Moving the pointers down deletes cluster i and keeps the order. With 4 clusters and i = 1,
  // clusters 2 and 3 become 1 and 2, and place 3 is left null.
  std::move(fClusters.begin() + i + 1, fClusters.begin() + fNclust, fClusters.begin() + i);
  // For the last cluster the move above covers nothing, and this reset is what deletes it.
  fClusters[--fNclust].reset();
  return kTRUE;
}

void TOxCVShower::LoadMCHitAt(Double_t x, Double_t y, Double_t E)
{
  // Without capacity there is no fE[0] to write and AddCluster would not take the cluster.
  if (fMaxNClust < 1) {
    Warning(Here("LoadMCHitAt()"), "Layer not initialised: no cluster made.");
    return;
  }
  // Empties the cluster list, so with at least one place the AddCluster call below succeeds and
  // the new cluster gets index 0.
  ClearEvent();
  TOxCVShowerCluster* cluster = NewCluster();
  cluster->SetE(E);
  cluster->SetX(x);
  cluster->SetY(y);
  cluster->SetMult(0);
  AddCluster(cluster);
  // Written directly, so the output is complete without a FineProcess call.
  fE[0] = Float_t(E);
  fX[0] = Float_t(x);
  fY[0] = Float_t(y);
  fMult[0] = 0;
}

// ---- accessors -----------------------------------------------------------

Float_t TOxCVShower::GetE(Int_t i) const
{
  // The limit is the capacity, not the number of clusters: with 5 places and 1 cluster, index 3
  // gives 0 and index 5 gives kBig.
  return Entry(fE, fMaxNClust, i, Float_t(kBig));
}
Float_t TOxCVShower::GetX(Int_t i) const
{
  return Entry(fX, fMaxNClust, i, Float_t(kBig));
}
Float_t TOxCVShower::GetY(Int_t i) const
{
  return Entry(fY, fMaxNClust, i, Float_t(kBig));
}
Int_t TOxCVShower::GetMult(Int_t i) const
{
  return Entry(fMult, fMaxNClust, i, 0);
}
Float_t TOxCVShower::GetBlockX(Int_t i) const
{
  return Entry(fBlockX, fNelem, i, Float_t(kBig));
}
Float_t TOxCVShower::GetBlockY(Int_t i) const
{
  return Entry(fBlockY, fNelem, i, Float_t(kBig));
}
Float_t TOxCVShower::GetBlockA(Int_t i) const
{
  return Entry(fA, fNelem, i, Float_t(kBig));
}
Float_t TOxCVShower::GetBlockA_p(Int_t i) const
{
  return Entry(fA_p, fNelem, i, Float_t(kBig));
}
Float_t TOxCVShower::GetBlockA_c(Int_t i) const
{
  return Entry(fA_c, fNelem, i, Float_t(kBig));
}
Float_t TOxCVShower::GetEblk(Int_t i) const
{
  return Entry(fEblk, fNclublk, i, Float_t(kBig));
}

TOxCVShowerCluster* TOxCVShower::GetClust(Int_t i) const
{
  // The cluster stays owned by the layer, and the pointer holds only until the cluster is removed
  // or recycled by the next ClearEvent.
  return (i >= 0 && i < fNclust) ? fClusters[i].get() : nullptr;
}

TOxCVShowerBlock* TOxCVShower::GetBlock(Int_t row, Int_t col) const
{
  // The row is tested against the grid itself because DeleteArrays empties it but leaves fNrows as
  // it was.
  if (row < 0 || row >= Int_t(fBlkGrid.size()) || col < 0 || col >= fNcols)
    return nullptr;
  return fBlkGrid[row][col];
}
