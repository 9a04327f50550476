// The database reader of TOxScintPlane: read-out map, reference-channel
// threshold, calibration blocks and the optional per-bar tables.  The file
// layout is described in doc/scint.md.

#include "TOxScintPlane.h"

#include "SectionFile.h"
#include "TOxScintBar.h"
#include "TOxScintPMT.h"

#include "TOxRawFormat.h"

#include "TClonesArray.h"
#include "TProcessID.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using SectionFile::LineScanner;
using SectionFile::WithoutLastChar;

namespace {
// raw channel numbers and values of the read-out (doc/rawdata.md)
constexpr Int_t kMaxChannel = OxRaw::kNumChannels - 1;
// Signed, because EndValues::Problem() negates it to bound a pedestal from below as well.
constexpr Int_t kMaxRawValue = static_cast<Int_t>(OxRaw::kValueMask);
} // namespace

/// Channel counts of the map blocks.
struct TOxScintPlane::MapCounts {
  Int_t nRef = 0, nLT = 0, nRT = 0, nLA = 0, nRA = 0;
  // Runs on through the five map blocks without a restart. With 2 reference channels and 6 bars
  // the references get 0..1, the left TDC 2..7, the right TDC 8..13, the left ADC 14..19 and the
  // right ADC 20..25.
  Int_t nextLogical = 0; // logical number of the next channel
};

char* TOxScintPlane::ReadNumberSignStartComment(FILE* fp, char* buf, int len)
{
  return SectionFile::SkipCommentLine(fp, buf, len);
}

Bool_t TOxScintPlane::ReadDataLine(FILE* file, std::string& line, const char* header)
{
  if (SectionFile::ReadDataLine(file, line))
    return kTRUE;
  Error(Here("ReadDatabase"), "Unexpected end of database file %s in section %s",
        OxDB::GetFileName(file), header);
  return kFALSE;
}

// Returns kInitError itself, so a reader can report and give up in one return statement.
Int_t TOxScintPlane::Impossible(FILE* file, const TString& header, const TString& line,
                                const TString& reason)
{
  Error(Here("ReadDatabase"), SectionFile::kImpossibleFormat, reason.Data(), header.Data(),
        OxDB::GetFileName(file), line.Data());
  return kInitError;
}

// The rewind makes the order of the sections in the file irrelevant. The lower-casing covers the
// whole header, so section "WarningThreshold" is searched for as "[<key>.warningthreshold]".
Bool_t TOxScintPlane::FindPlaneSection(FILE* file, const TString& key, const char* section,
                                       TString& header)
{
  header = TString::Format("[%s.%s]", key.Data(), section);
  header.ToLower();
  std::rewind(file);
  if (SectionFile::FindSection(file, header))
    return kTRUE;
  Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", header.Data());
  return kFALSE;
}

// Runs the readers as a chain on status rather than with early returns: the first failure skips
// the later steps, yet control still reaches the single fclose. The order matters. The TDC map
// clears the detector map that the ADC map then extends, the calibration needs the channel counts
// of both, and the optional tables overwrite values in the bar records that the calibration has
// made.
Int_t TOxScintPlane::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  TString key = GetPrefix();
  // Drops the prefix's last character; FindPlaneSection and ReadOptionalTables put a dot between
  // key and section name themselves.
  key.Chop();
  MapCounts counts;
  Int_t status = ReadTdcMap(file, key, counts);
  if (status == kOK)
    status = ReadThreshold(file, key);
  if (status == kOK)
    status = ReadAdcMap(file, key, counts);
  // A bar has one channel in each of the four blocks, so the counts must agree; any one of them
  // then serves as the number of bars. 6 left and 5 right TDC channels, for example, end the read
  // here.
  if (status == kOK &&
      !(counts.nLA == counts.nRA && counts.nRA == counts.nLT && counts.nLT == counts.nRT)) {
    Error(Here("ReadDatabase"), " Database corrupted, mismatch in number of ADC or TDC channels.");
    status = kInitError;
  }
  if (status == kOK) {
    fNRefMapped = counts.nRef;
    fNBarsMapped = counts.nLT;
    status = ReadCalibration(file, key, counts.nRef, counts.nLT);
  }
  if (status == kOK)
    status = ReadOptionalTables(file, key, counts.nLT, counts.nRT);
  if (status == kOK) {
    // GetLast() is the highest occupied index, or -1 for an empty pool, so this gives 0 when no
    // bar was made.
    const Int_t nbars = fBars->GetLast() + 1;
    // A non-null fLE marks that an earlier read has already allocated the per-bar arrays. They are
    // then kept, and fNBars with them, so a reread may change calibration values but not the
    // number of bars.
    if (fLE) {
      Warning(Here("ReadDatabase"), "Re-initializing: detectors must be the SAME SIZE!");
      if (nbars != fNBars) {
        // the per-bar arrays keep their size: a larger count would write past them
        Error(Here("ReadDatabase"), "%d bars refused: the plane was set up with %d bars", nbars,
              fNBars);
        status = kInitError;
      }
    } else {
      fNBars = nbars;
      AllocateBarArrays(fNBars);
    }
  }
  std::fclose(file);
  return status;
}

// Must run before ReadAdcMap, since it empties the detector map and resets the counts. The three
// blocks follow one another in the section: reference channels, left TDC, right TDC.
Int_t TOxScintPlane::ReadTdcMap(FILE* file, const TString& key, MapCounts& counts)
{
  TString header;
  if (!FindPlaneSection(file, key, "cratemap.tdc", header))
    return kInitError;
  counts = MapCounts();
  fDetMap->Clear();
  fNRefMapped = fNBarsMapped = 0; // decoding sees no channels until the map is whole
  // The || operators fix the sequence: the first call has filled counts.nRef before the next ones
  // receive it as their limit for refindex. The reference block itself passes -1, which turns that
  // check off.
  if (ReadMapBlock(file, header, 6, 9, kTRUE, -1, counts.nextLogical, counts.nRef) != kOK ||
      ReadMapBlock(file, header, 6, 10, kFALSE, counts.nRef, counts.nextLogical, counts.nLT) !=
        kOK ||
      ReadMapBlock(file, header, 6, 11, kFALSE, counts.nRef, counts.nextLogical, counts.nRT) != kOK)
    return kInitError;
  return kOK;
}

Int_t TOxScintPlane::ReadThreshold(FILE* file, const TString& key)
{
  TString header;
  if (!FindPlaneSection(file, key, "WarningThreshold", header))
    return kInitError;
  std::string line;
  if (!ReadDataLine(file, line, header))
    return kInitError;
  Double_t threshold = 0;
  if (!LineScanner(line).Real(threshold)) {
    Error(Here("ReadDatabase"), "Error 12 reading %s : %s", header.Data(),
          WithoutLastChar(line).Data());
    return kInitError;
  }
  // Stored before the range check, which only warns: a number outside 0 to 1 stays in force and
  // the read goes on.
  fErrorReferenceChRateWarningThreshold = threshold;
  // NaN, too, is outside 0 to 1 (it would silence the warnings for good)
  if (!(threshold >= 0 && threshold <= 1))
    Warning(Here("ReadDatabase"),
            "Invalid value (=%f) from database section %s for Threshold of error reference",
            threshold, header.Data());
  return kOK;
}

// Continues the logical numbering where the TDC blocks stopped, and appends to the same detector
// map. ADC lines have five fields and no refindex.
Int_t TOxScintPlane::ReadAdcMap(FILE* file, const TString& key, MapCounts& counts)
{
  TString header;
  if (!FindPlaneSection(file, key, "cratemap.adc", header))
    return kInitError;
  if (ReadMapBlock(file, header, 5, 12, kFALSE, -1, counts.nextLogical, counts.nLA) != kOK ||
      ReadMapBlock(file, header, 5, 13, kFALSE, -1, counts.nextLogical, counts.nRA) != kOK)
    return kInitError;
  return kOK;
}

// Reads lines from the current file position until the terminator and appends one module per
// ascending line. nextLogical and nchan are advanced in place: nextLogical goes on through the
// blocks, while nchan is the count of this block's kind. With nRef below 0 the refindex is not
// checked.
Int_t TOxScintPlane::ReadMapBlock(FILE* file, const TString& header, Int_t nfields,
                                  Int_t errorNumber, Bool_t reference, Int_t nRef,
                                  Int_t& nextLogical, Int_t& nchan)
{
  // fields: crate slot lo hi model [refindex]; a line with crate -1 ends the block
  std::string line;
  for (;;) {
    if (!ReadDataLine(file, line, header))
      return kInitError;
    // The last default, -1, is the refindex passed on for five-field lines, which do not give one.
    Int_t field[6] = {0, 0, 0, 0, 0, -1};
    LineScanner scan(line);
    bool ok = true;
    for (Int_t i = 0; i < nfields && ok; ++i)
      ok = scan.Int(field[i]);
    const Int_t crate = field[0], slot = field[1], lo = field[2], hi = field[3];
    const Int_t model = field[4], refindex = field[5];
    // a reference channel is read from channel lo of its module: one channel a line
    if (ok && crate != -1 && reference && lo != hi)
      ok = false;
    if (!ok) {
      Error(Here("ReadDatabase"), "Error %d reading %s : %s", errorNumber, header.Data(),
            WithoutLastChar(line).Data());
      return kInitError;
    }
    // Tested after the parsing, so the terminating line, too, must hold nfields integers; a lone
    // -1 is reported as a format error.
    if (crate == -1)
      return kOK;
    // decoding walks every channel from lo to hi in every event
    if (lo > kMaxChannel || hi > kMaxChannel)
      return Impossible(file, header, WithoutLastChar(line),
                        TString::Format("channel %d beyond the module's channels 0..%d",
                                        std::max(lo, hi), kMaxChannel));
    // A negative refindex passes here. With 2 reference channels mapped, 0 and 1 are accepted and
    // 2 is refused.
    if (nRef >= 0 && refindex >= nRef)
      return Impossible(file, header, WithoutLastChar(line),
                        TString::Format("reference index %d names no reference channel (%d "
                                        "mapped)",
                                        refindex, nRef));
    // An ascending range stays one module: lo 0, hi 15 with nextLogical 4 covers logical channels
    // 4..19 and leaves nextLogical at 20.
    if (hi >= lo) {
      if (AppendMapModule(crate, slot, lo, hi, nextLogical, model, refindex) != kOK)
        return kInitError;
      nextLogical += hi - lo + 1;
      nchan += hi - lo + 1;
      continue;
    }
    // descending: one single-channel module per channel, logical numbers rising
    for (Int_t chan = lo; chan >= hi; --chan) {
      if (AppendMapModule(crate, slot, chan, chan, nextLogical, model, refindex) != kOK)
        return kInitError;
      ++nextLogical;
      ++nchan;
    }
  }
}

Int_t TOxScintPlane::AppendMapModule(Int_t crate, Int_t slot, Int_t lo, Int_t hi, Int_t first,
                                     Int_t model, Int_t refindex)
{
  // the map's own error says why it refused (crate, slot, channel, a full map)
  if (fDetMap->GetSize() >= TOxDetMap::kMaxModules ||
      fDetMap->AppendModule(crate, slot, lo, hi, first, model, refindex, -1) < 0) {
    Error(Here("ReadDatabase"), "Too many DetMap modules (maximum allowed - %d).",
          static_cast<Int_t>(TOxDetMap::kMaxModules));
    return kInitError;
  }
  return kOK;
}

// The reference blocks and the bar blocks share one section and one file position: the second
// reader starts where the first stopped. The reference ranges must therefore reach the last mapped
// channel before the bar blocks begin, or bar lines would be taken for reference lines.
Int_t TOxScintPlane::ReadCalibration(FILE* file, const TString& key, Int_t nRef, Int_t nBars)
{
  TString header;
  if (!FindPlaneSection(file, key, "calib", header))
    return kInitError;
  // Emptied first so that no record of an earlier read survives. ReadDatabase and the table reader
  // take the number of bars from the pool's last index.
  fRefCh->Clear("");
  fBars->Clear("");
  if (ReadReferenceCalibration(file, header, nRef) != kOK ||
      ReadBarCalibration(file, header, nBars) != kOK)
    return kInitError;
  // Records that hits of later events refer to get their object ids now:
  // the event loop resets ROOT's object count after every event, so an id
  // handed out during an event would be given again to another record.
  for (TObject* ref : *fRefCh)
    TProcessID::AssignID(ref);
  for (TObject* obj : *fBars) {
    auto* bar = static_cast<TOxScintBar*>(obj);
    TProcessID::AssignID(bar);
    TProcessID::AssignID(bar->GetLPMT());
    TProcessID::AssignID(bar->GetRPMT());
  }
  return kOK;
}

namespace {
/// Reads a block's range line "first last"; 0, or the error number to report.
Int_t ReadRange(const std::string& line, Int_t& first, Int_t& last, Int_t parseError,
                Int_t rangeError)
{
  LineScanner scan(line);
  if (!(scan.Int(first) && scan.Int(last)))
    return parseError;
  // Checks only the lower end and the order. A last beyond the mapped channels is accepted, and
  // the callers cut it down to their own count.
  if (first < 0 || last < first)
    return rangeError;
  return 0;
}

/// A TDC resolution turns every count into a time: 0 loses them all.
bool UsableResolution(Double_t res)
{
  // Negative resolutions pass; zero, infinity and NaN do not.
  return std::isfinite(res) && res != 0;
}
} // namespace

// Leaves a record for each of the nRef channels, whether or not a block names it. With nRef 4 and
// ranges "0 1" and "3 3", the first block makes records 0 and 1, the second fills gap 2 with
// resolution 1.0 and then makes 3. With nRef 0 no line is read.
Int_t TOxScintPlane::ReadReferenceCalibration(FILE* file, const TString& header, Int_t nRef)
{
  std::string line;
  Int_t first = 0, last = -1;
  Int_t made = 0; // reference records made so far (channels 0 .. made-1)
  while (nRef > 0 && last < nRef - 1 && first < nRef) {
    if (!ReadDataLine(file, line, header))
      return kInitError;
    if (Int_t err = ReadRange(line, first, last, 14, 15)) {
      Error(Here("ReadDatabase"), "Error %d reading %s : %s", err, header.Data(),
            WithoutLastChar(line).Data());
      return kInitError;
    }
    // gap records only up to the mapped channels: one beyond would shift none
    // of them, but would be counted as a reference channel
    for (; made < std::min(first, nRef); ++made)
      new ((*fRefCh)[made]) TOxScintPMT(1.0, 0, 1.0, 0, 0, nullptr, 0, 0, 0, 65536, 0, -0.5);
    // The gaps up to nRef are filled by now, so the loop can stop. The range line has been
    // consumed, but not the resolution line after it.
    if (first >= nRef)
      break;
    last = std::min(last, nRef - 1);
    if (!ReadDataLine(file, line, header))
      return kInitError;
    Double_t resolution = 0;
    if (!LineScanner(line).Real(resolution)) {
      Error(Here("ReadDatabase"), "Error 16 reading %s : %s", header.Data(),
            WithoutLastChar(line).Data());
      return kInitError;
    }
    if (!UsableResolution(resolution))
      return Impossible(file, header, WithoutLastChar(line),
                        "a TDC resolution that is not a finite number other than 0");
    for (Int_t i = first; i <= last; ++i)
      new ((*fRefCh)[i]) TOxScintPMT(1.0, 0, resolution, 0, 0, nullptr, 0, 0, 0, 65536, 0, -0.5);
    // The maximum keeps an overlapping block from moving made backwards. After ranges "0 5" and "2
    // 3" it stays 6; at 4, a following "7 7" would overwrite the calibrated records 4 and 5 with
    // gap defaults.
    made = std::max(made, last + 1);
  }
  return kOK;
}

namespace {
bool AllFinite(std::initializer_list<Double_t> values)
{
  return std::all_of(values.begin(), values.end(), [](Double_t v) { return std::isfinite(v); });
}

/// Calibration of one bar end as the bar blocks give it.
struct EndValues {
  // These defaults apply to bars in a gap before the first block, which are made before any bar
  // line has been read.
  Double_t gain = 1.0;
  Int_t ped = 0;
  Double_t res = 1.0, toff = 0, walk = 0;
  Int_t lowlim = 0, uplim = 65536;
  Double_t wrap = 0;

  // The eight values must stand in this order on one line. They go straight into the members, so a
  // line that fails halfway leaves the earlier ones changed; ReadBarCalibration then abandons the
  // read.
  bool Read(const std::string& line)
  {
    LineScanner s(line);
    return s.Real(gain) && s.Int(ped) && s.Real(res) && s.Real(toff) && s.Real(walk) &&
           s.Int(lowlim) && s.Int(uplim) && s.Real(wrap);
  }
  /// Why no photomultiplier can have these values; empty when it can.
  TString Problem() const
  {
    if (!AllFinite({gain, res, toff, walk, wrap}))
      return "a gain, resolution, time offset, walk or wrap-around that is not finite";
    if (res == 0)
      return "a TDC resolution of 0";
    if (wrap < 0)
      return "a negative wrap-around range";
    // The bound is on the magnitude, so a negative pedestal down to -kMaxRawValue is accepted.
    if (ped < -kMaxRawValue || ped > kMaxRawValue)
      return TString::Format("a pedestal beyond the raw ADC values 0..%d", kMaxRawValue);
    // Equal limits pass.
    if (lowlim > uplim)
      return TString::Format("a lower raw limit %d above the upper one %d", lowlim, uplim);
    return "";
  }
};

/// The running values of the bar blocks: every bar, gap bars included, is
/// made from them, and the position advances by the increments after each.
struct BarValues {
  Double_t pos[3] = {0, 0, 0}, step[3] = {0, 0, 0}, width[3] = {0, 0, 0};
  Double_t c = 3.0e8, att = 0;
  EndValues left, right;
};
} // namespace

// A block is a range line and five value lines: position with increments, widths, light speed with
// attenuation length, left end, right end. Blocks are read until the last of the nBars bars is
// reached, and ranges running past it are cut.
Int_t TOxScintPlane::ReadBarCalibration(FILE* file, const TString& header, Int_t nBars)
{
  BarValues cur;
  // Captures cur by reference, so a bar gets the values current at the call. With x 0, step 10 and
  // range "0 2", bars 0, 1, 2 get x 0, 10, 20 and cur.pos[0] ends at 30. If the next range is "4
  // 4", gap bar 3 is made at 30 with the old block's other values.
  auto makeBar = [&](Int_t i) {
    new ((*fBars)[i]) TOxScintBar(
      cur.pos[0], cur.pos[1], cur.pos[2], cur.width[0], cur.width[1], cur.width[2], cur.c, cur.att,
      cur.left.gain, cur.left.ped, cur.left.res, cur.left.toff, cur.left.walk, cur.right.gain,
      cur.right.ped, cur.right.res, cur.right.toff, cur.right.walk, i, cur.left.lowlim,
      cur.left.uplim, cur.left.wrap, cur.right.lowlim, cur.right.uplim, cur.right.wrap);
    for (int k = 0; k < 3; ++k)
      cur.pos[k] += cur.step[k];
  };
  std::string line;
  Int_t first = 0, last = -1, made = 0;
  while (nBars > 0 && last < nBars - 1 && first < nBars) {
    if (!ReadDataLine(file, line, header))
      return kInitError;
    if (Int_t err = ReadRange(line, first, last, 17, 18)) {
      Error(Here("ReadDatabase"), "Error %d reading %s : %s", err, header.Data(),
            WithoutLastChar(line).Data());
      return kInitError;
    }
    // Runs before the new block's value lines are read, so gap bars continue the previous block
    // and not the coming one.
    for (; made < std::min(first, nBars); ++made)
      makeBar(made);
    if (first >= nBars)
      break;
    last = std::min(last, nBars - 1);
    // n is also the error number reported for an unreadable line, so it tells which of the five
    // lines failed.
    for (Int_t n = 1; n <= 5; ++n) {
      if (!ReadDataLine(file, line, header))
        return kInitError;
      LineScanner s(line);
      bool ok = false;
      TString problem;
      switch (n) {
      case 1:
        ok = s.Real(cur.pos[0]) && s.Real(cur.pos[1]) && s.Real(cur.pos[2]) &&
             s.Real(cur.step[0]) && s.Real(cur.step[1]) && s.Real(cur.step[2]);
        if (ok &&
            !AllFinite({cur.pos[0], cur.pos[1], cur.pos[2], cur.step[0], cur.step[1], cur.step[2]}))
          problem = "a bar position or increment that is not finite";
        break;
      case 2:
        ok = s.Real(cur.width[0]) && s.Real(cur.width[1]) && s.Real(cur.width[2]);
        if (ok && !AllFinite({cur.width[0], cur.width[1], cur.width[2]}))
          problem = "a bar width that is not finite";
        break;
      case 3:
        ok = s.Real(cur.c) && s.Real(cur.att);
        if (ok && !AllFinite({cur.c, cur.att}))
          problem = "a light speed or attenuation length that is not finite";
        break;
      case 4:
        ok = cur.left.Read(line);
        if (ok)
          problem = cur.left.Problem();
        break;
      case 5:
        ok = cur.right.Read(line);
        if (ok)
          problem = cur.right.Problem();
        break;
      }
      if (!ok) {
        Error(Here("ReadDatabase"), "Error %d reading %s : %s", n, header.Data(),
              WithoutLastChar(line).Data());
        return kInitError;
      }
      if (!problem.IsNull())
        return Impossible(file, header, WithoutLastChar(line), problem);
    }
    for (Int_t i = first; i <= last; ++i)
      makeBar(i);
    made = std::max(made, last + 1);
  }
  return kOK;
}

// Tables are optional: a missing one leaves the calibration values alone. They are applied in the
// order of kTables, not of the file, hence the rewind for each name.
Int_t TOxScintPlane::ReadOptionalTables(FILE* file, const TString& key, Int_t nLeft, Int_t nRight)
{
  static const char* const kTables[] = {
    "left_pedestals", "right_pedestals", "left_gain",   "right_gain",   "left_toff",
    "right_toff",     "speed_of_light",  "attenuation", "left_walkcor", "right_walkcor",
    "left_walkexp",   "right_walkexp",   "bar_geom"};
  const Int_t nbars = fBars->GetLast() + 1;
  // Sized for the largest table, bar_geom with six values per bar; the limit given to ReadTable is
  // at most 6 * nbars.
  std::vector<Double_t> values(6 * nbars + 10);
  for (const char* name : kTables) {
    TString header = TString::Format("[%s.%s]", key.Data(), name);
    header.ToLower();
    const bool geometry = TString(name) == "bar_geom";
    const Int_t perEntry = geometry ? 6 : 1;
    std::rewind(file);
    Int_t first = 0, last = 0;
    TString rangeLine;
    // There is no rewind inside the loop, so the search goes on behind the table just read. A
    // repeated section is applied as well, and for the same bars the later one wins. Any nonzero
    // result ends the search for this name, but only a refusal by ApplyTable fails the database
    // read.
    while (ReadTable(file, header, values.data(), perEntry * nbars, &first, &last, perEntry,
                     &rangeLine) == 0)
      if (ApplyTable(file, name, header, rangeLine, values.data(), first, last, nLeft, nRight) !=
          kOK)
        return kInitError;
  }
  return kOK;
}

// values[0] belongs to bar first, not to bar 0. Bars are changed one by one, so a refusal at a
// later bar leaves the earlier ones changed, and the caller gives up the read.
Int_t TOxScintPlane::ApplyTable(FILE* file, const TString& name, const TString& header,
                                const TString& rangeLine, const Double_t* values, Int_t first,
                                Int_t last, Int_t nLeft, Int_t nRight)
{
  const Int_t nbars = fBars->GetLast() + 1;
  if (name == "bar_geom") {
    if (!(0 <= first && first <= last && last < nRight)) {
      Error(Here("ReadDatabase"), "Error reading %s : %s, first=%d, last=%d, nRPMTs=%d",
            header.Data(), rangeLine.Data(), first, last, nRight);
      return kInitError;
    }
    for (Int_t bar = first; bar <= last; ++bar) {
      TOxScintBar* b = GetBar(bar);
      // With range "2 3", bar 3 starts at entry 6 and takes values[6] to values[11].
      const Int_t entry = 6 * (bar - first);
      if (!b) {
        Error(Here("ReadDatabase"), "Error setting geometry, found at entry %d for bar %d", entry,
              bar);
        return kInitError;
      }
      const Double_t* v = values + entry;
      if (!AllFinite({v[0], v[1], v[2], v[3], v[4], v[5]}))
        return Impossible(file, header, rangeLine,
                          TString::Format("a position or width of bar %d that is not finite", bar));
      b->SetXPos(v[0]);
      b->SetYPos(v[1]);
      b->SetZPos(v[2]);
      b->SetXWidth(v[3]);
      b->SetYWidth(v[4]);
      b->SetZWidth(v[5]);
    }
    return kOK;
  }
  const bool left = name.BeginsWith("left_"), right = name.BeginsWith("right_");
  // Tables without a side prefix, the light speed and the attenuation length, are bounded by the
  // bar records themselves.
  const Int_t n = left ? nLeft : right ? nRight : nbars;
  for (Int_t bar = first; bar <= last; ++bar) {
    // The range test does not depend on bar, so a range that does not fit is refused on the first
    // pass, before a value has been set.
    TOxScintBar* b = (0 <= first && last < n) ? GetBar(bar) : nullptr;
    if (!b) {
      Error(Here("ReadDatabase"), "Error reading %s : %s", header.Data(), rangeLine.Data());
      return kInitError;
    }
    const Double_t v = values[bar - first];
    if (!std::isfinite(v))
      return Impossible(file, header, rangeLine,
                        TString::Format("a value for bar %d that is not finite", bar));
    // For tables without a side this is the right end, and the branches they reach do not use it.
    TOxScintPMT* pmt = left ? b->GetLPMT() : b->GetRPMT();
    if (name.EndsWith("_pedestals")) {
      // Bounds the value before truncation: kMaxRawValue + 0.9 still passes and becomes
      // kMaxRawValue, and -3.7 becomes -3. It also keeps the conversion to Int_t in range.
      if (!(std::fabs(v) < kMaxRawValue + 1.0))
        return Impossible(file, header, rangeLine,
                          TString::Format("a pedestal %g for bar %d beyond the raw ADC values "
                                          "0..%d",
                                          v, bar, kMaxRawValue));
      pmt->SetPed(static_cast<Int_t>(v)); // truncation toward zero
    } else if (name.EndsWith("_gain")) {
      pmt->SetGain(v);
    } else if (name.EndsWith("_toff")) {
      pmt->SetTOffset(v);
    } else if (name.EndsWith("_walkcor")) {
      pmt->SetTimeWalk(v);
    } else if (name.EndsWith("_walkexp")) {
      pmt->SetTimeWExp(v);
    } else if (name == "speed_of_light") {
      b->SetC(v);
    } else if (name == "attenuation") {
      b->SetAtt(v);
    }
  }
  return kOK;
}

// With one value per entry, maxval limits both the bar indices and the number of values.
Int_t TOxScintPlane::GetTable(FILE* file, TString tag, Double_t* value, Int_t maxval, Int_t* first,
                              Int_t* last)
{
  return ReadTable(file, tag, value, maxval, first, last, 1, nullptr);
}

// Searches from the current file position and returns 0 for a complete table, -1 when the section
// is not found, 2 for a malformed one and 3 without a file. first and last count entries, while
// maxval counts single values.
Int_t TOxScintPlane::ReadTable(FILE* file, const TString& tag, Double_t* value, Int_t maxval,
                               Int_t* first, Int_t* last, Int_t valuesPerEntry,
                               TString* rangeLineOut)
{
  if (!file)
    return 3;
  if (!SectionFile::FindSection(file, tag))
    return -1;
  const char* here = Here("ReadDatabase::GetTable");
  std::string line;
  const bool haveLine = SectionFile::ReadDataLine(file, line);
  LineScanner scan(line);
  if (!haveLine || !(scan.Int(*first) && scan.Int(*last))) {
    Error(here, "Error 1 reading %s data line: %s", tag.Data(), WithoutLastChar(line).Data());
    return 2;
  }
  const TString rangeLine = WithoutLastChar(line);
  if (rangeLineOut)
    *rangeLineOut = rangeLine;
  // Comment lines may stand between the range line and the numbers; they are skipped here because
  // fscanf would stop at them.
  while (SectionFile::SkipCommentLine(file)) {
  }
  const Int_t nentries = *last - *first + 1;
  // Compares entry indices with a limit in values, so for six values per entry it is a coarse
  // test. With 4 bars, maxval is 24, and bar_geom range "3 6" with 24 numbers gets through;
  // ApplyTable then refuses it because bar 6 does not exist.
  if (!(0 <= *first && *first < maxval && *first <= *last && *last < maxval &&
        nentries <= maxval)) {
    Error(here, "Error 3 reading %s data line: %s", tag.Data(), rangeLine.Data());
    return 2;
  }
  Int_t count = 0;
  long before = std::ftell(file);
  for (;;) {
    // Remembered before each attempt, so that the error path can go back to the text that stopped
    // the reading. fscanf crosses line ends, so the numbers may be spread over several lines.
    before = std::ftell(file);
    Double_t v = 0;
    if (std::fscanf(file, "%lg", &v) != 1)
      break;
    if (count == maxval)
      break; // consumed, not stored
    value[count++] = v;
  }
  // A range "2 5" needs 4 numbers, or 24 with six values per entry.
  if (count == valuesPerEntry * nentries) {
    return 0;
  }
  std::fseek(file, before, SEEK_SET);
  // line still holds the range line; clearing it at the end of the file keeps that text out of the
  // message.
  if (!SectionFile::ReadLine(file, line))
    line.clear();
  Error(here, "Error 2 reading %s data: check the number of entries. Last saw line: %s", tag.Data(),
        line.c_str());
  return 2;
}

// Takes the next data line as it comes, without searching or rewinding, so the caller must have
// placed the file there. The line has to begin with tag, and the number is read from directly
// behind it. The failures reported here return 3.
Int_t TOxScintPlane::GetParameter(FILE* file, TString tag, Double_t* value)
{
  if (!file)
    return 3;
  const char* here = Here("ReadDatabase::GetParameter");
  std::string line;
  if (!SectionFile::ReadDataLine(file, line)) {
    Error(here, "Unexpected end of database file");
    return 3;
  }
  if (!TString(line.c_str()).BeginsWith(tag)) {
    Error(here, "Database file corrupted");
    return 3;
  }
  std::sscanf(line.c_str() + tag.Length(), "%lf", value);
  return 0;
}
