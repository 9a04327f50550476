/*
 * Sets up one wire plane from a text database and turns each event's TDC data into sorted hits.
 * ReadDatabase takes the detector map, the geometry keys and the wire offsets in that order, then
 * builds the converter and the wire records that the hits point to. Decode clears the previous
 * event, reads the reference channels first because wire times subtract them, then decodes the
 * wire modules, sorts the hits and fills the per-wire summaries. The map ties both halves
 * together: its first fNRefCh modules are the references, and wire numbers count on from there.
 */
#include "TOxMWDCPlane.h"

#include "GroupFitSection.h"
#include "TOxMWDC.h"
#include "TOxMWDCHit.h"
#include "TOxVDC2DTableTTDConv.h"
#include "TOxVDCFuncTTDConv.h"
#include "TOxVDCLinearTTDConv.h"

#include "TOxDB.h"
#include "TOxDetMap.h"
#include "TOxEvData.h"
#include "TOxVarList.h"

#include "TMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

ClassImp(TOxMWDCPlane);

using GroupFitDB::LineReader;

namespace {
constexpr Double_t kNoTime = -1e35;    // per-wire summary of a wire without hit
constexpr Double_t kNoRefTime = -2e35; // reference summary of a channel without hit
constexpr Double_t kRefTimePerCount = -0.05; // reference time per count of a reference TDC (ns)
} // namespace

TOxMWDCPlane::TOxMWDCPlane(const char* name, const char* description, TOxDetectorBase* parent)
  : TOxSubDetector(name, description, parent), fWires("TOxVDCWire", 128), fHits("TOxMWDCHit", 32),
    fRefCh("TOxVDCWire", 4), fRefHits("TOxMWDCHit", 4), fMWDC(parent)
{
}

TOxMWDCPlane::TOxMWDCPlane()
  : fWires("TOxVDCWire"), fHits("TOxMWDCHit"), fRefCh("TOxVDCWire"), fRefHits("TOxMWDCHit")
{
}

TOxMWDCPlane::~TOxMWDCPlane()
{
  // The variables refer to the hit arrays and the per-wire arrays, so they go before the storage
  // they read.
  RemoveVariables();
  fHits.Clear();
  fRefHits.Clear();
  delete fTTDConv;
  delete[] fRawT;
  delete[] fCorT;
  delete[] fTcounter;
  delete[] fRefT;
}

//---------------------------------------------------------------------------
// Initialisation

TOxAnalysisObject::EStatus TOxMWDCPlane::Init(const TDatime& date)
{
  if (IsZombie())
    return fInitStatus = kInitError;
  const EStatus status = TOxSubDetector::Init(date);
  if (status == kOK && fMWDC)
    fOrigin = fMWDC->GetOrigin();
  return fInitStatus = status;
}

Int_t TOxMWDCPlane::DefineVariables(EMode mode)
{
  // A repeated define request succeeds without registering the list a second time.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  fVarsDefined = (mode == kDefine);
  static const RVarDef vars[] = {
    {"nhit",        "Number of hits",                            "GetNHits()"},
    {"wire",        "Active wire numbers",                       "fHits.TOxMWDCHit.GetWireNum()"},
    {"rawtime",     "Raw TDC values of wires",                   "fHits.TOxMWDCHit.fRawTime"},
    {"time",        "TDC values of active wires",                "fHits.TOxMWDCHit.fTime"},
    {"dist",        "Drift distances",                           "fHits.TOxMWDCHit.fDist"},
    {"track",       "Track number used in reconstruction",       "fHits.TOxMWDCHit.GetTrackNumber()"},
    {"chi2",        "Chi2 Contribution",                         "fHits.TOxMWDCHit.GetChi2Cont()"},
    {"cchi2",       "Coarse Chi2 Contribution",                  "fHits.TOxMWDCHit.GetCoarseChi2Cont()"},
    {"refchokay",   "All relevant ref channels are okay",        "AreRefChOkay()"},
    {"rawtimeof",   "Raw time of particular wire",               "fRawT"},
    {"cortimeof",   "Corrected time of particular wire",         "fCorT"},
    {"reftimeof",   "Time on particular ref. channel}",          "fRefT"},
    {"NumHitsof",   "Number of hits of particular wire",         "fTcounter"},
    {"myref",       "Reference time of a channel",               "fHits.TOxMWDCHit.fRefTime"},
    {"offset",      "TDC offset used in a calculation",          "fHits.TOxMWDCHit.fOffset"},
    {"showercut",   "Boolean result of cut by shower clusters",  "fHits.TOxMWDCHit.IsValidByShowerDouble()"},
    {"verbyshower", "Boolean result of cut by shower clusters",  "fHits.TOxMWDCHit.VerifiedByShowerDouble()"},
    {"wirepos",     "Wire position in plane coords",             "fHits.TOxMWDCHit.GetPos()"},
    {nullptr, nullptr, nullptr}
  };
  return DefineVarsFromList(vars, mode, "");
}

// Forgets everything a previous reading built, counts and pointers with
// the records they describe, so that nothing can reach freed storage.
void TOxMWDCPlane::ResetSetup()
{
  // The order matters here: variables go first because they read the arrays, and hits go before
  // the wires they point to. Zeroing the counts keeps Clear from writing through the null array
  // pointers until MakeRecords has allocated new ones.
  RemoveVariables();
  fHits.Clear();
  fRefHits.Clear();
  fWires.Delete();
  fRefCh.Delete();
  fNWires = fNRefCh = 0;
  delete[] fRawT;
  delete[] fCorT;
  delete[] fTcounter;
  delete[] fRefT;
  fRawT = fCorT = fRefT = nullptr;
  fTcounter = nullptr;
  fDetMap->Clear();
}

// Reads the sections in a fixed order, since the wire count from the map sizes the offset list and
// the converter must exist before the wires that take its pointer. A missing map header fails
// before ResetSetup, so the earlier setup stays in place; a later failure leaves the plane with no
// wires.
Int_t TOxMWDCPlane::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  LineReader reader(file);
  fReader = &reader;
  fAtFileEnd = kFALSE;
  // Each exit after this point goes through finish, which closes the file and drops fReader. That
  // pointer refers to a local object and must not outlive this call.
  auto finish = [&](Int_t status) {
    fReader = nullptr;
    std::fclose(file);
    return status;
  };
  TString section = fPrefix;
  if (section.EndsWith("."))
    section.Chop();
  const TString mapHeader = "[" + section + ".cratemap]";
  if (!GroupFitDB::FindHeader(reader, mapHeader)) {
    Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", mapHeader.Data());
    return finish(kInitError);
  }
  ResetSetup();
  Int_t nref = 0, nwires = 0;
  if (ReadMapBlock(reader, kTRUE, nref) != kOK)
    return finish(kInitError);
  std::clog << GetName() << (nref > 0 ? " is using reference channels" : " not using reference channels")
            << std::endl;
  if (ReadMapBlock(reader, kFALSE, nwires) != kOK)
    return finish(kInitError);

  TString geomHeader = "[" + section + ".geom]";
  geomHeader.ToLower();
  if (!GroupFitDB::FindHeader(reader, geomHeader)) {
    Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", geomHeader.Data());
    return finish(kInitError);
  }
  Double_t wireangle = 0;
  Bool_t tablePresent = kFALSE, haveC1 = kFALSE;
  TString table;
  const Int_t keys = ReadGeometryKeys(file, wireangle, haveC1, tablePresent, table);
  if (keys != kOK)
    return finish(keys);
  if (MakeConverter(tablePresent, table, haveC1) != kOK)
    return finish(kInitError);
  SetWAngleDeg(wireangle);
  fXWidth = fXMax - fXMin;
  fYWidth = fYMax - fYMin;

  TString offsetHeader = "[" + section + ".offsets]";
  offsetHeader.ToLower();
  // An optional key may have met the end of the file without failing the geometry block, so the
  // flag is tested before searching on.
  if (fAtFileEnd || !GroupFitDB::FindHeader(reader, offsetHeader)) {
    Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", offsetHeader.Data());
    return finish(kInitError);
  }
  // The list has one entry per wire counted in the map, preset to zero, so a wire that the offset
  // block leaves out gets no correction.
  std::vector<Float_t> offsets(nwires, 0.f);
  ReadOffsets(file, offsets);

  // The counts are set only after the last step that can fail, and before MakeRecords, which uses
  // them as loop bounds and array sizes.
  fNWires = nwires;
  fNRefCh = nref;
  MakeRecords(offsets.data());
  fOrigin.SetXYZ(0, 0, fZ);
  if (fMWDC)
    fOrigin += fMWDC->GetOrigin();
  fInitDone = kTRUE;
  return finish(kOK);
}

//---------------------------------------------------------------------------
// Detector map

// One block of module lines, ended by a line whose crate is -1.  Logical
// channels run on from module to module, from the reference channels into
// the wires.
Int_t TOxMWDCPlane::ReadMapBlock(LineReader& reader, Bool_t references, Int_t& nchannels)
{
  const char* here = Here("ReadDatabase");
  auto append = [&](Int_t crate, Int_t slot, Int_t lo, Int_t hi, Int_t model, Int_t refindex) {
    const UInt_t n = fDetMap->GetSize();
    if (n >= TOxDetMap::kMaxModules) {
      Error(here, "Too many DetMap modules (maximum allowed - %d).", Int_t(TOxDetMap::kMaxModules));
      return kFALSE;
    }
    const TOxDetMap::Module* prev = n > 0 ? fDetMap->GetModule(n - 1) : nullptr;
    // Each module starts where the one before ended. After two single-channel references, a wire
    // module of 32 channels has first = 2 and the next one has first = 34.
    const Int_t first = prev ? Int_t(prev->first + prev->GetNchan()) : 0;
    if (fDetMap->AppendModule(crate, slot, lo, hi, first, model, refindex, -1) < 0) {
      Error(here, "Detector map line %d of %s refused.", reader.GetLineNumber(),
            OxDB::GetFileName(reader.GetFile()));
      return kFALSE;
    }
    nchannels += hi - lo + 1;
    return kTRUE;
  };
  TString line;
  while (kTRUE) {
    if (!reader.Next(line)) {
      if (reader.IsTooLong())
        Error(here, "Error reading detector map line: %d is longer than %d characters (%s)",
              reader.GetLineNumber(), GroupFitDB::kMaxLineLength, reader.Where().Data());
      else
        Error(here, "The %s block of the detector map in %s ends with the file, without its "
                    "closing line (crate -1).",
              references ? "reference-channel" : "wire", OxDB::GetFileName(reader.GetFile()));
      return kInitError;
    }
    Int_t crate, slot, lo, hi, model, refindex;
    // All six numbers are required before the crate is looked at, so the closing line with crate
    // -1 needs five more numbers after it.
    if (std::sscanf(line.Data(), "%d%d%d%d%d%d", &crate, &slot, &lo, &hi, &model, &refindex) != 6) {
      TString shown = line;
      shown.Chop();
      Error(here, "Error reading detector map line: %s", shown.Data());
      Error(here, "(%s: a map line holds crate, slot, lo, hi, model, refindex)", reader.Where().Data());
      return kInitError;
    }
    if (crate == -1)
      return kOK;
    // With one channel per line, the number of reference channels equals the number of reference
    // modules. DecodeReferences uses one index for both.
    if (references && lo != hi) {
      Error(here, "A reference channel line must name one channel (lo = hi), not %d to %d (%s).",
            lo, hi, reader.Where().Data());
      return kInitError;
    }
    // A wire line with lo = 3 and hi = 0 becomes four modules, for channels 3, 2, 1 and 0, which
    // take four rising wire numbers. Each of them counts towards the module limit.
    if (!references && hi < lo) {
      // one module per channel, so that wire numbers grow as channels fall
      for (Int_t chan = lo; chan >= hi; --chan)
        if (!append(crate, slot, chan, chan, model, refindex))
          return kInitError;
    } else if (!append(crate, slot, lo, hi, model, refindex)) {
      return kInitError;
    }
  }
}

//---------------------------------------------------------------------------
// Key lines

Int_t TOxMWDCPlane::ReadKeyLine(FILE* file, const TString& tag, TString& rest, Bool_t optional,
                                const char* here, const char* mismatch)
{
  if (!file)
    return 3;
  if (fAtFileEnd)
    return 3; // nothing is read past the end once it was met
  std::unique_ptr<LineReader> own;
  // During ReadDatabase the shared reader is used, which keeps its line count for messages. A call
  // with another file gets a reader of its own for this one line.
  LineReader* reader = fReader && fReader->GetFile() == file ? fReader : nullptr;
  if (!reader) {
    own = std::make_unique<LineReader>(file);
    reader = own.get();
  }
  if (optional)
    reader->Mark();
  TString line;
  if (!reader->Next(line)) {
    if (reader->IsTooLong()) {
      Error(Here(here), "Database file corrupted (%s is longer than %d characters; expected \"%s\")",
            reader->Where().Data(), GroupFitDB::kMaxLineLength, tag.Data());
      return 3;
    }
    Error(Here(here), "Unexpected end of database file (%s, looking for \"%s\")",
          OxDB::GetFileName(file), tag.Data());
    // Later key reads in the same ReadDatabase then return 3 at once, without repeating this
    // message for each remaining key.
    fAtFileEnd = kTRUE;
    return 3;
  }
  if (line.BeginsWith(tag)) {
    rest = GroupFitDB::WithoutLineEnd(line(tag.Length(), line.Length()));
    return 0;
  }
  if (optional) {
    // The line belongs to some later key, so the position goes back to the mark and the next call
    // sees the same line again.
    reader->Rewind();
    return 1;
  }
  Error(Here(here), mismatch, tag.Data());
  Error(Here(here), "(%s reads \"%s\")", reader->Where().Data(), GroupFitDB::WithoutLineEnd(line).Data());
  return 3;
}

// Takes the leading number and ignores what follows it on the line. With a null value pointer the
// number is still checked but not stored; on failure the target keeps its old content.
Int_t TOxMWDCPlane::ParseNumber(const TString& tag, const TString& rest, Double_t* value,
                                const char* here)
{
  Double_t number;
  if (std::sscanf(rest.Data(), "%lf", &number) != 1) {
    Error(Here(here), "Database file corrupted (%s: no number after \"%s\")",
          fReader ? fReader->Where().Data() : "?", tag.Data());
    return 3;
  }
  if (value)
    *value = number;
  return 0;
}

Int_t TOxMWDCPlane::GetParameter(FILE* file, TString tag, Double_t* value)
{
  const char* here = "ReadDatabase::GetParameter";
  TString rest;
  const Int_t found = ReadKeyLine(file, tag, rest, kFALSE, here, "Database file corrupted (expected \"%s\")");
  return found != 0 ? 3 : ParseNumber(tag, rest, value, here);
}

// Returns 1 if the next line is another key, leaving both the value and the file position as they
// were. A matching key without a readable number is an error, not an absent key.
Int_t TOxMWDCPlane::GetOptionalParameter(FILE* file, TString tag, Double_t* value)
{
  const char* here = "ReadDatabase::GetParameter";
  TString rest;
  const Int_t found = ReadKeyLine(file, tag, rest, kTRUE, here, "");
  if (found == 1)
    return 1;
  return found != 0 ? 3 : ParseNumber(tag, rest, value, here);
}

// string must hold at least GroupFitDB::kMaxLineLength + 1 characters
Int_t TOxMWDCPlane::GetParameter(FILE* file, TString tag, char* string)
{
  TString rest;
  if (ReadKeyLine(file, tag, rest, kFALSE, "ReadDatabase::GetParameter",
                  "Couldn't find parameter %s") != 0)
    return 3;
  // Only the first word is taken. A key with nothing after it still returns 0 and gives an empty
  // string.
  if (string && std::sscanf(rest.Data(), "%199s", string) != 1)
    string[0] = '\0';
  return 0;
}

// A key that may be left out; its line is only consumed when it matches.
void TOxMWDCPlane::ReadTolerated(FILE* file, const char* tag, Double_t& value, Double_t preset)
{
  TString rest;
  // The preset is stored before reading, so an absent key, the end of the file and an unreadable
  // number all leave a defined value. This also lets ReadGeometryKeys reuse one variable for two
  // angles.
  value = preset;
  if (ReadKeyLine(file, tag, rest, kTRUE, "ReadDatabase", "") != 0)
    return;
  Double_t number;
  if (std::sscanf(rest.Data(), "%lf", &number) == 1)
    value = number;
  else
    Warning(Here("ReadDatabase"), "No number after \"%s\" (%s); using %g.", tag,
            fReader ? fReader->Where().Data() : "?", preset);
}

// The sequence of calls is the sequence of lines the file must have, so adding or moving a key
// here changes the accepted format. Returns kFileError when a required key fails to read and
// kInitError when the values read cannot be used.
Int_t TOxMWDCPlane::ReadGeometryKeys(FILE* file, Double_t& wireangle, Bool_t& haveC1,
                                     Bool_t& tablePresent, TString& table)
{
  struct Key {
    const char* tag;
    Double_t*   value;
  };
  auto readRequired = [&](std::initializer_list<Key> keys) {
    for (const Key& key : keys)
      if (GetParameter(file, key.tag, key.value) != 0)
        return kFALSE;
    return kTRUE;
  };
  // The drift constants are optional, so they are zeroed first; otherwise a second reading could
  // keep values from the earlier one.
  fDriftC1 = fDriftC2 = fDriftC3 = 0;
  if (!readRequired({{"plane.z = ", &fZ},
                     {"wire.1xp = ", &fWBeg},
                     {"wire.spacing = ", &fWSpac},
                     {"wire.angle = ", &wireangle},
                     {"tdc.res = ", &fTDCRes},
                     {"xp.res = ", &fPosRes},
                     {"drift.min = ", &fMinTime},
                     {"drift.max = ", &fMaxTime},
                     {"drift.v = ", &fDriftVel}}))
    return kFileError;
  haveC1 = kFALSE;
  const Int_t c1 = GetOptionalParameter(file, "drift.c1 = ", &fDriftC1);
  if (c1 == 3)
    return kFileError;
  if (c1 == 0) {
    haveC1 = kTRUE;
    // drift.c2 may be left out after drift.c1, but once it is present drift.c3 must follow. A file
    // with drift.c1 alone therefore runs with the other two at 0.
    const Int_t c2 = GetOptionalParameter(file, "drift.c2 = ", &fDriftC2);
    if (c2 == 3 || (c2 == 0 && GetParameter(file, "drift.c3 = ", &fDriftC3) != 0))
      return kFileError;
  }
  if (!readRequired({{"geo.maxx = ", &fXMax},
                     {"geo.minx = ", &fXMin},
                     {"geo.maxy = ", &fYMax},
                     {"geo.miny = ", &fYMin},
                     {"geo.minth = ", &fTHMin},
                     {"geo.maxth = ", &fTHMax},
                     {"geo.minph = ", &fPHMin},
                     {"geo.maxph = ", &fPHMax}}))
    return kFileError;
  ReadTolerated(file, "geo.xcorr = ", fXCorr, 0);
  ReadTolerated(file, "geo.ycorr = ", fYCorr, 0);
  Double_t degrees = 0;
  ReadTolerated(file, "geo.thetacorr = ", degrees, 0);
  fThetaCorr = degrees * TMath::DegToRad();
  ReadTolerated(file, "geo.phicorr = ", degrees, 0);
  fPhiCorr = degrees * TMath::DegToRad();
  Double_t use = 1;
  // Without this key the plane takes part in the reconstruction; zero or a negative number takes
  // it out.
  ReadTolerated(file, "reconstructwith = ", use, 1);
  fUseInReconstruct = use > 0;
  TString rest;
  tablePresent = ReadKeyLine(file, "conv.tablename = ", rest, kTRUE, "ReadDatabase", "") == 0;
  table = "";
  if (tablePresent) {
    char word[GroupFitDB::kMaxLineLength + 1] = "";
    if (std::sscanf(rest.Data(), "%199s", word) == 1)
      table = word;
  }

  // values no conversion can work with
  const char* here = Here("ReadDatabase");
  const TString where = OxDB::GetFileName(file);
  if (haveC1 && fDriftC1 == 0) {
    Error(here, "drift.c1 = 0 in %s: the function conversion divides by it.", where.Data());
    return kInitError;
  }
  if (fTDCRes == 0) {
    Error(here, "tdc.res = 0 in %s: every hit would have the time of its offset.", where.Data());
    return kInitError;
  }
  if (fDriftVel == 0) {
    Error(here, "drift.v = 0 in %s: the drift conversions divide by it.", where.Data());
    return kInitError;
  }
  return kOK;
}

//---------------------------------------------------------------------------
// Converter, offsets, records

Int_t TOxMWDCPlane::MakeConverter(Bool_t tablePresent, const TString& table, Bool_t haveC1)
{
  // ReadDatabase has already deleted the wires built with the old converter, so none of them is
  // left holding this pointer.
  delete fTTDConv;
  fTTDConv = nullptr;
  if (tablePresent && !table.IsNull()) {
    if (FILE* probe = std::fopen(table.Data(), "r")) {
      std::fclose(probe);
      std::clog << "Found 2D time-distance conversion table " << table << " for plane " << GetName()
                << std::endl;
      auto conv = std::make_unique<TOxVDC2DTableTTDConv>(table.Data());
      if (conv->IsLoaded()) {
        // The table's own velocity replaces the drift.v read earlier, and LoadMCHitAt then uses it
        // as well.
        fDriftVel = conv->GetDriftVelocity();
        fTTDConv = conv.release();
        return kOK;
      }
      Warning(Here("ReadDatabase"), "Drift table %s is not usable; plane %s falls back.",
              table.Data(), GetName());
    }
  }
  if (!haveC1) {
    std::clog << "Using linear time-distance conversion for plane " << GetName()
              << " with drift velocity of " << fDriftVel << " m/ns" << std::endl;
    fTTDConv = new TOxVDCLinearTTDConv(fDriftVel);
    return kOK;
  }
  std::clog << "Using function time-distance conversion for plane " << GetName()
            << " with drift velocity of " << fDriftVel;
  if (tablePresent)
    std::clog << " m/ns and c1 " << fDriftC1 << std::endl;
  else
    std::clog << " m/ns" << std::endl;
  fTTDConv = new TOxVDCFuncTTDConv(fDriftVel, fDriftC1, fDriftC2, fDriftC3);
  return kOK;
}

// Pairs of wire number and offset, across lines, until a pair does not
// read or its wire number is negative; wires beyond the plane are ignored.
void TOxMWDCPlane::ReadOffsets(FILE* file, std::vector<Float_t>& offsets)
{
  Int_t wire;
  Float_t offset;
  // This reads the file directly, not through the line reader, so it must stay the last read of
  // ReadDatabase. If a wire is listed twice, the later offset counts.
  while (std::fscanf(file, "%d%f", &wire, &offset) == 2 && wire >= 0)
    if (wire < Int_t(offsets.size()))
      offsets[wire] = offset;
}

// Needs the counts set, the converter made and the old arrays freed. Wire positions step evenly
// from fWBeg: with a start of -0.5 m and a spacing of 0.01 m, wire 3 lies at -0.47 m.
void TOxMWDCPlane::MakeRecords(const Float_t* offsets)
{
  for (Int_t i = 0; i < fNWires; ++i)
    new (fWires[i]) TOxVDCWire(i, fWBeg + i * fWSpac, offsets[i], fTTDConv);
  for (Int_t i = 0; i < fNRefCh; ++i) {
    auto* ref = new (fRefCh[i]) TOxVDCWire(i, 0, 0, fTTDConv);
    ref->SetFlag(0);
  }
  fRawT = new Double_t[fNWires];
  fCorT = new Double_t[fNWires];
  fTcounter = new Int_t[fNWires];
  fRefT = new Double_t[fNRefCh];
  // The new arrays are uninitialised until Clear fills them with the no-hit values.
  Clear();
}

//---------------------------------------------------------------------------
// Geometry

void TOxMWDCPlane::SetWAngleDeg(Double_t a)
{
  // Each type covers less than 10 degrees either side of its nominal angle, with the limits
  // excluded: 65 gives kVchamber, but 70 and 80 both give kOchamber. The test is on the signed
  // angle, so -90 is kOchamber too.
  if (std::fabs(a - 90) < 10)
    fPlaneType = kXchamber;
  else if (std::fabs(a - 60) < 10)
    fPlaneType = kVchamber;
  else if (std::fabs(a + 60) < 10)
    fPlaneType = kUchamber;
  else if (std::fabs(a) < 10)
    fPlaneType = kYchamber;
  else
    fPlaneType = kOchamber;
  SetAngleOnly(a * TMath::DegToRad());
}

void TOxMWDCPlane::SetWAngle(Double_t a)
{
  SetWAngleDeg(a * TMath::RadToDeg());
  // The call above has stored the angle after a trip through degrees and back. Storing it again
  // keeps exactly the radians passed in.
  SetAngleOnly(a);
}

// At a wire angle of exactly 0 the angle's sign counts as positive.
void TOxMWDCPlane::SetAngleOnly(Double_t a)
{
  fWAngle = a;
  // The sine drops the sign of the angle and the cosine carries it. At +60 degrees the plane
  // coordinate is 0.866 x - 0.5 y, at -60 degrees it is 0.866 x + 0.5 y, and at 90 degrees it is
  // x.
  fSinAngle = std::sin(std::fabs(a));
  fCosSignAngle = std::cos(a) * (a < 0 ? -1.0 : 1.0);
}

Double_t TOxMWDCPlane::XYtoPlaneCoord(Double_t x, Double_t y) const
{
  return x * fSinAngle - fCosSignAngle * y;
}

void TOxMWDCPlane::SetThetaDegCorr(Double_t deg)
{
  fThetaCorr = deg * TMath::DegToRad();
}

void TOxMWDCPlane::SetPhiDegCorr(Double_t deg)
{
  fPhiCorr = deg * TMath::DegToRad();
}

Double_t TOxMWDCPlane::ConvertDriftTimeToDistance(Double_t time, Double_t tanTheta)
{
  // Without a converter the distance is 0, which puts a hit's coordinate on its wire.
  if (!fTTDConv) {
    Error(Here("ConvertDriftTimeToDistance"), "The plane has no drift converter (not initialised).");
    return 0;
  }
  return fTTDConv->ConvertTimeToDist(time, tanTheta);
}

//---------------------------------------------------------------------------
// Records

TOxMWDCHit* TOxMWDCPlane::GetHit(Int_t i) const
{
  return i >= 0 && i < GetNHits() ? static_cast<TOxMWDCHit*>(fHits.UncheckedAt(i)) : nullptr;
}

TOxVDCWire* TOxMWDCPlane::GetWire(Int_t i) const
{
  return i >= 0 && i < GetNWires() ? static_cast<TOxVDCWire*>(fWires.UncheckedAt(i)) : nullptr;
}

TOxVDCWire* TOxMWDCPlane::GetRefCh(Int_t i) const
{
  return i >= 0 && i < GetNRefCh() ? static_cast<TOxVDCWire*>(fRefCh.UncheckedAt(i)) : nullptr;
}

TOxMWDCHit* TOxMWDCPlane::GetRefHit(Int_t i) const
{
  return i >= 0 && i < GetNRefHits() ? static_cast<TOxMWDCHit*>(fRefHits.UncheckedAt(i)) : nullptr;
}

Double_t TOxMWDCPlane::GetRawTimeOf(Int_t wire) const
{
  // An index outside the plane gives the same value as a wire without a hit, so a caller cannot
  // tell the two apart.
  return wire >= 0 && wire < fNWires ? fRawT[wire] : kNoTime;
}

Double_t TOxMWDCPlane::GetCorTimeOf(Int_t wire) const
{
  return wire >= 0 && wire < fNWires ? fCorT[wire] : kNoTime;
}

Int_t TOxMWDCPlane::GetNHitsOf(Int_t wire) const
{
  return wire >= 0 && wire < fNWires ? fTcounter[wire] : 0;
}

Double_t TOxMWDCPlane::GetRefTimeOf(Int_t refch) const
{
  return refch >= 0 && refch < fNRefCh ? fRefT[refch] : kNoRefTime;
}

//---------------------------------------------------------------------------
// Per event

void TOxMWDCPlane::Clear(Option_t*)
{
  fHits.Clear();
  fRefHits.Clear();
  for (Int_t i = 0; i < fNWires; ++i) {
    fRawT[i] = fCorT[i] = kNoTime;
    fTcounter[i] = 0;
  }
  for (Int_t i = 0; i < fNRefCh; ++i)
    fRefT[i] = kNoRefTime;
  // The references count as good until a wire hit needs one that has no data.
  fRefOkay = kTRUE;
}

Int_t TOxMWDCPlane::Decode(const TOxEvData& evdata)
{
  Clear();
  // Clear has already run, so an event without a physics trigger leaves the plane empty instead of
  // showing the previous event's hits.
  if (!evdata.IsPhysicsTrigger())
    return -1;
  const Bool_t window = fMWDC && fMWDC->TestBit(TOxMWDC::kIgnoreNegDrift);
  if (DecodeReferences(evdata) != 0)
    return -1;
  // The reference modules stand first in the map, one per channel, so the wire modules begin at
  // index fNRefCh.
  for (UInt_t imod = fNRefCh; imod < fDetMap->GetSize(); ++imod)
    DecodeModule(evdata, imod, window);
  // The summaries take the first hit they meet on each wire, so sorting has to come first.
  SortHits();
  FillWireSummaries();
  for (Int_t i = 0; i < GetNRefHits(); ++i) {
    const TOxMWDCHit* ref = GetRefHit(i);
    // The limit lies between the no-hit value of -2e35 and real readings, so only entries still
    // unset are filled. A reference without data keeps the no-hit value.
    if (fRefT[i] < -1e34 && ref->IsDataValid())
      fRefT[i] = ref->GetRawTime();
  }
  return 0;
}

// Module i of the map is reference channel i; the last of its hits counts.
Int_t TOxMWDCPlane::DecodeReferences(const TOxEvData& evdata)
{
  Int_t i = 0;
  for (; i < fNRefCh && i < Int_t(fDetMap->GetSize()); ++i) {
    const TOxDetMap::Module* m = fDetMap->GetModule(i);
    const Int_t n = evdata.GetNumHits(m->crate, m->slot, m->lo);
    const Bool_t valid = n > 0;
    const Int_t value = valid ? Int_t(evdata.GetData(m->crate, m->slot, m->lo, n - 1)) : 0;
    TOxVDCWire* ref = GetRefCh(i);
    if (!ref) {
      std::clog << "TOxMWDCPlane::Decode : Ref Channels are not initialized" << std::endl
                << "Skipping event" << std::endl;
      return -1;
    }
    // A channel without data still gets a hit, with valid false, so that slot i stays channel i
    // and refindex finds the right one. With valid data, a count of 2000 gives a time of -100 ns.
    new (fRefHits[i]) TOxMWDCHit(this, ref, value, value * kRefTimePerCount, 0, 0, valid);
  }
  if (i < fNRefCh) {
    std::clog << "TOxMWDCPlane::Decode : Mismatch between fNRefCh and hits on RefLines" << std::endl
              << i << " " << fNRefCh << std::endl;
    return -1;
  }
  return 0;
}

void TOxMWDCPlane::DecodeModule(const TOxEvData& evdata, UInt_t imod, Bool_t window)
{
  const TOxDetMap::Module* m = fDetMap->GetModule(imod);
  const Int_t nchan = evdata.GetNumChan(m->crate, m->slot);
  for (Int_t k = 0; k < nchan; ++k) {
    const Int_t chan = evdata.GetNextChan(m->crate, m->slot, k);
    if (chan < Int_t(m->lo) || chan > Int_t(m->hi))
      continue;
    // Turns a hardware channel into a wire number. With two references and a module with lo = 16
    // and first = 34, channel 20 is 20 - 16 + 34 - 2 = wire 36. A number outside the plane gives a
    // null wire, and the channel is skipped.
    TOxVDCWire* wire = GetWire(chan - Int_t(m->lo) + Int_t(m->first) - fNRefCh);
    if (!wire || wire->GetFlag() != 0)
      continue;
    const Int_t nhits = evdata.GetNumHits(m->crate, m->slot, chan);
    for (Int_t ihit = 0; ihit < nhits; ++ihit) {
      const Int_t value = Int_t(evdata.GetData(m->crate, m->slot, chan, ihit));
      Double_t reftime = 0;
      // A negative refindex means that no reference is subtracted. If the reference has no data,
      // the hit is kept with reftime 0 and only the plane's flag records it.
      if (m->refindex >= 0) {
        const TOxMWDCHit* ref = GetRefHit(m->refindex);
        if (ref && ref->IsDataValid())
          reftime = ref->GetTime();
        else
          fRefOkay = kFALSE;
      }
      ++fTotalHits;
      // With a resolution of -0.05 ns, a count of 1800, an offset of -5 ns and a reference time of
      // -100 ns, this is -90 + 5 + 100 = 15 ns.
      const Double_t time = fTDCRes * value - wire->GetTOffset() - reftime;
      // The cut applies only if the chamber's kIgnoreNegDrift bit is set, and times equal to
      // either limit pass. The hit was counted in fTotalHits before this test, so the total
      // includes the rejected ones.
      if (window && (time < fMinTime || time > fMaxTime)) {
        ++fRejectedHits;
        continue;
      }
      new (fHits[GetNHits()]) TOxMWDCHit(this, wire, value, time, wire->GetTOffset(), reftime, kTRUE);
    }
  }
}

// Hits arrive module by module in read-out order, mostly sorted already;
// the array has no gaps (hits are appended), so it only needs sorting.
void TOxMWDCPlane::SortHits()
{
  // One pass over neighbouring pairs is enough to prove the order. The first pair out of order
  // sorts the whole array and ends the check.
  for (Int_t i = 1; i < GetNHits(); ++i)
    if (GetHit(i)->Compare(GetHit(i - 1)) < 0) {
      fHits.Sort();
      return;
    }
}

// The hits are sorted, so the first hit of a wire is its earliest.
void TOxMWDCPlane::FillWireSummaries()
{
  for (Int_t i = 0; i < GetNHits(); ++i) {
    const TOxMWDCHit* hit = GetHit(i);
    const Int_t w = hit->GetWireNum();
    // The counter serves both as the number of hits and as the test for the first one, so it
    // relies on Clear having set it to zero.
    if (++fTcounter[w] == 1) {
      fRawT[w] = hit->GetRawTime();
      fCorT[w] = hit->GetTime();
    }
  }
}

// Replaces the event with a simulated hit where a track at (x, y) with slopes (xp, yp) passes this
// plane. Position and slope are both projected onto the measured direction. Reference hits and
// per-wire summaries stay empty, and the drift-time window is not applied.
void TOxMWDCPlane::LoadMCHitAt(Double_t x, Double_t y, Double_t xp, Double_t yp)
{
  Clear();
  const Double_t u = XYtoPlaneCoord(x, y) - GetXYCorr();
  const Double_t s = XYtoPlaneCoord(xp, yp);
  const Double_t cosine = std::cos(std::atan(s));
  for (Int_t i = 0; i < GetNWires(); ++i) {
    TOxVDCWire* wire = GetWire(i);
    const Double_t d = std::fabs(wire->GetPos() - u);
    // Only a wire closer than half a spacing gets a hit; a point exactly midway or beyond the
    // outer cells gives none. At zero slope, 0.002 m from the wire with a velocity of 0.00005 m/ns
    // gives 40 ns.
    if (d < fWSpac / 2)
      new (fHits[GetNHits()]) TOxMWDCHit(this, wire, 0, cosine * d / fDriftVel, 0, 0, kTRUE);
  }
}

// Prints rejected hits, then all hits, then the window limits. Both counts are running totals, not
// those of one event.
void TOxMWDCPlane::PrintDriftCuts() const
{
  std::printf("%s\t%8d%8d\t%3.1f\t%3.1f\t\n", GetName(), fRejectedHits, fTotalHits, fMinTime, fMaxTime);
  std::fflush(stdout);
}
