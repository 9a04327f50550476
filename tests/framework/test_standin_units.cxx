// The pieces under the stand-ins one by one: the scaler record through
// writer, reader and event decoding, the fixed-point packing at its ties and
// limits, the framework's module look-up, and the stand-ins' handling of
// incomplete or unusual read-out.

#include "CaptureMessages.h"
#include "TempDir.h"

#include "TOxDB.h"
#include "TOxDecData.h"
#include "TOxEvData.h"
#include "TOxGlobals.h"
#include "TOxIdealBeam.h"
#include "TOxRawReader.h"
#include "TOxRawWriter.h"
#include "TOxStandInWords.h"
#include "TOxTrack.h"
#include "TOxUnRasteredBeam.h"
#include "TOxZPN.h"

#include "TClonesArray.h"
#include "TList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TOxEvData Load(const TOxRawEvent& raw, OxRaw::ERecordKind kind = OxRaw::kEventRecord)
{
  std::vector<uint32_t> words;
  raw.Serialize(words, kind);
  TOxEvData ev;
  EXPECT_EQ(ev.LoadEvent(words.data(), words.size()), 0);
  return ev;
}

} // namespace

TEST(ScalerRecord, ThroughWriterReaderAndDecoding)
{
  TempDir dir("scaler");
  const std::string path = dir / "scalers.dat";
  {
    TOxRawWriter w;
    ASSERT_TRUE(w.Open(path.c_str()));
    ASSERT_TRUE(w.WriteRunStart(7, 1000));
    TOxRawEvent ev(1, 1);
    ev.AddHit(3, 1, 2, 5);
    ASSERT_TRUE(w.WriteEvent(ev));
    TOxRawEvent read(140, 1);
    // full 32-bit counts; the second looks like a channel word and is none
    read.AddWord(1, 0xFFFFFFFFu);
    read.AddWord(1, OxRaw::HitWord(2, 3, 4));
    read.AddWord(2, 17);
    ASSERT_TRUE(w.WriteScaler(read));
    EXPECT_EQ(w.GetNumEvents(), 1u);
    EXPECT_EQ(w.GetNumScalers(), 1u);
    ASSERT_TRUE(w.Close());
  }
  TOxRawReader r;
  CaptureMessages messages; // the run end counts only the event: no warning
  ASSERT_TRUE(r.Open(path.c_str()));
  EXPECT_EQ(r.ReadNext(), TOxRawReader::kRunStart);
  EXPECT_EQ(r.ReadNext(), TOxRawReader::kEvent);
  ASSERT_EQ(r.ReadNext(), TOxRawReader::kScaler);
  EXPECT_EQ(r.GetEventType(), 140u);
  TOxEvData ev;
  ASSERT_EQ(ev.LoadEvent(r.GetRecord(), r.GetRecordLength()), 0);
  EXPECT_TRUE(ev.IsScalerEvent());
  EXPECT_FALSE(ev.IsPhysicsTrigger());
  EXPECT_EQ(ev.GetRocLength(1), 2);
  EXPECT_EQ(ev.GetRawData(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ev.GetRawData(1, 1), OxRaw::HitWord(2, 3, 4));
  EXPECT_EQ(ev.GetRawData(2, 0), 17u);
  EXPECT_EQ(ev.GetNumHits(1, 2, 3), 0);
  EXPECT_EQ(r.ReadNext(), TOxRawReader::kRunEnd);
  EXPECT_EQ(r.ReadNext(), TOxRawReader::kEOF);
  EXPECT_EQ(r.GetNumEvents(), 1u);
  EXPECT_EQ(r.GetNumScalers(), 1u);
  EXPECT_EQ(r.GetNumProblems(), 0u);
  EXPECT_EQ(messages.Text(kWarning), "");
  // an event record of the same words stays an event with hits
  TOxRawEvent same(1, 1);
  same.AddWord(1, OxRaw::HitWord(2, 3, 4));
  TOxEvData asEvent = Load(same);
  EXPECT_FALSE(asEvent.IsScalerEvent());
  EXPECT_EQ(asEvent.GetNumHits(1, 2, 3), 1);
}

TEST(StandInWords, PackRoundsHalfUpAndClampsAtTheLimits)
{
  using namespace OxStandIn;
  struct Case {
    double counts; // quantity in units
    uint32_t value;
  } cases[] = {
    {0, kZero},   {1.5, kZero + 2},    {-1.5, kZero - 1},   {2.4999, kZero + 2}, {-524288, 0},
    {-524289, 0}, {524287, kMaxValue}, {524288, kMaxValue}, {1e30, kMaxValue},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pack(c.counts * 0.25, 0.25), c.value) << c.counts; // quarter units: exact in binary
  }
  EXPECT_EQ(Unpack(kZero + 3, 0.25), 0.75);
  EXPECT_EQ(Unpack(0, 1), -524288);
}

TEST(LookupModule, FirstOfTheWantedKindInTheListsFirst)
{
  auto* beam = new TOxIdealBeam("B", "beam");
  auto* decdata = new TOxDecData("B", "a decoder-data apparatus of the same name");
  gOxApps->Add(decdata);
  gOxApps->Add(beam);
  TOxIdealBeam outside("X", "in no list");
  EXPECT_EQ(TOxAnalysisObject::LookupModule("B", "TOxBeam"), beam);
  EXPECT_EQ(TOxAnalysisObject::LookupModule("B"), decdata);
  EXPECT_EQ(TOxAnalysisObject::LookupModule("B", "TOxApparatus"), decdata);
  EXPECT_EQ(TOxAnalysisObject::LookupModule("X", "TOxBeam"), &outside); // any existing object
  EXPECT_EQ(TOxAnalysisObject::LookupModule("B", "TOxSpectrometer"), nullptr);
  EXPECT_EQ(TOxAnalysisObject::LookupModule("", "TOxBeam"), nullptr);
  EXPECT_EQ(TOxAnalysisObject::LookupModule(nullptr), nullptr);
  gOxApps->Delete();
}

class StandInUnits : public ::testing::Test {
protected:
  void SetUp() override
  {
    fDir.Write("DB/db_run.dat", "L.theta = 20\nL.pcentral = 0.9\n");
    fDir.Write("DB/db_L.dat", "L.bank = 20 0\nL.maxtracks = 2\n");
    fDir.Write("DB/db_L.vdc.dat", "L.vdc.u1.detmap = 21 0 0 127\nL.vdc.v1.detmap = 21 1 0 127\n"
                                  "L.vdc.u2.detmap = 21 2 0 127\nL.vdc.v2.detmap = 21 3 0 127\n");
    fDir.Write("DB/db_urb.dat", "urb.bpm = 26 1 0\nurb.bpma.z = -2\nurb.bpmb.z = -1\n");
    fDir.Write("DB/db_DL.dat", "DL.trigbits = 24 0 0 32\nDL.t6 = 24 1 6\nDL.t7 = 24 1 7\n");
    OxDB::SetDBDir((fDir / "DB").c_str());
  }
  TempDir fDir{"standinunits"};
  TDatime fDate{2024, 3, 15, 12, 0, 0};
};

TEST_F(StandInUnits, ArmTakesCompleteTracksUpToItsLimit)
{
  using namespace OxStandIn;
  TOxZPN arm("L", "Left ZPN");
  ASSERT_EQ(arm.Init(fDate), TOxAnalysisObject::kOK);
  TOxRawEvent raw(5, 1);
  for (int track = 0; track < 3; ++track)
    for (int c = 0; c < kTrackChannels; ++c)
      if (!(track == 1 && c == kVz)) // the second track's vz is missing
        raw.AddHit(20, 0, c,
                   Pack(c == kPz ? 0.9 : 0.01 * track, c < kVx ? kMomentumUnit : kPositionUnit));
  TOxEvData ev = Load(raw);
  arm.Clear();
  // channel kVz has 2 hits: tracks 0 and 1 complete as far as the count goes
  EXPECT_EQ(arm.Decode(ev), 2);
  arm.CoarseTrack();
  arm.Reconstruct();
  EXPECT_EQ(arm.GetNTracks(), 2);
  ASSERT_TRUE(arm.GetGoldenTrack());
  EXPECT_NEAR(arm.GetGoldenTrack()->GetP(), 0.9, 1e-12);
  EXPECT_TRUE(arm.HasVertex());
  // an empty bank: no track, no vertex
  TOxRawEvent empty(5, 2);
  empty.AddCrate(20);
  TOxEvData none = Load(empty);
  arm.Clear();
  EXPECT_EQ(arm.Decode(none), 0);
  arm.CoarseTrack();
  arm.Reconstruct();
  EXPECT_EQ(arm.GetNTracks(), 0);
  EXPECT_FALSE(arm.HasVertex());
}

TEST_F(StandInUnits, UnrasteredBeamAveragesOverItsDepth)
{
  using namespace OxStandIn;
  TOxUnRasteredBeam beam("urb", "Unrastered beam", 2);
  ASSERT_EQ(beam.Init(fDate), TOxAnalysisObject::kOK);
  // monitors A at z = -2, B at z = -1; x at A, B: event 1 (0.002, 0.001), event 2 (0, 0.001)
  const double xs[2][2] = {{0.002, 0.001}, {0.0, 0.001}};
  for (int e = 0; e < 2; ++e) {
    TOxRawEvent raw(5, uint32_t(e + 1));
    const double words[4] = {xs[e][0], 0, xs[e][1], 0};
    for (int c = 0; c < 4; ++c)
      raw.AddHit(26, 1, c, Pack(words[c], kPositionUnit));
    TOxEvData ev = Load(raw);
    beam.Clear();
    EXPECT_EQ(beam.Decode(ev), 4);
  }
  // averaged: A 0.001, B 0.001: parallel to z at x = 0.001
  EXPECT_NEAR(beam.GetBeamPos().X(), 0.001, 1e-12);
  EXPECT_NEAR(beam.GetBeamDir().X(), 0, 1e-12);
  // a missing monitor channel keeps the beam of the last event
  TOxRawEvent partial(5, 3);
  partial.AddHit(26, 1, 0, Pack(0.5, kPositionUnit));
  TOxEvData ev = Load(partial);
  beam.Clear();
  EXPECT_EQ(beam.Decode(ev), 0);
  EXPECT_NEAR(beam.GetBeamPos().X(), 0.001, 1e-12);
}

TEST_F(StandInUnits, MonitorsAtOnePlaceAreRefused)
{
  fDir.Write("DB/db_urb.dat", "urb.bpm = 26 1 0\nurb.bpma.z = -2\nurb.bpmb.z = -2\n");
  TOxUnRasteredBeam beam("urb", "Unrastered beam", 0);
  CaptureMessages messages;
  EXPECT_NE(beam.Init(fDate), TOxAnalysisObject::kOK);
  EXPECT_NE(messages.Text(kError).find("stand at the same place"), std::string::npos);
}

TEST_F(StandInUnits, DecoderDataBitsAndTdcHits)
{
  TOxDecData dec("DL", "Misc. Decoder Data");
  ASSERT_EQ(dec.Init(fDate), TOxAnalysisObject::kOK);
  TOxRawEvent raw(5, 1);
  raw.AddHit(24, 0, 0, 300);
  raw.AddHit(24, 0, 31, 300);
  raw.AddHit(24, 0, 32, 300);  // beyond the 32 bits
  for (int i = 0; i < 20; ++i) // more hits than kept
    raw.AddHit(24, 1, 7, uint32_t(800 + i));
  TOxEvData ev = Load(raw);
  dec.Clear();
  dec.Decode(ev);
  EXPECT_EQ(dec.GetEvTypeBits(), 0x80000001u);
  fDir.Write("DB/db_DL.dat", "DL.trigbits = 24 0 0 33\nDL.t6 = 24 1 6\nDL.t7 = 24 1 7\n");
  CaptureMessages messages;
  EXPECT_NE(dec.Init(fDate), TOxAnalysisObject::kOK);
  EXPECT_NE(messages.Text(kError).find("33 trigger bits"), std::string::npos);
}
