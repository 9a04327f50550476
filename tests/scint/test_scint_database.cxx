// The scintillator plane's database reader: header matching, map blocks,
// calibration gaps, optional tables, broken files with their messages,
// repeated reads.

#include "ScintFixture.h"
#include "CaptureMessages.h"
#include "FileContents.h"

#include "TOxDetMap.h"
#include "TOxScintBar.h"
#include "TOxScintPMT.h"

#include "SectionFile.h"
#include "TError.h"

#include <vector>

using namespace ScintTest;

namespace {

// The fixture directory comes from the build through the macro CORVANE_TEST_DATA.
std::string ReadFixture(const std::string& name)
{
  return FileText(std::string(CORVANE_TEST_DATA) + "/scint/" + name);
}

// Each test gets its own scratch directory and trigger plane. Within a test the same E plane
// object is kept, so a second InitE is a repeated read of a plane that has already been through
// one.
class PlaneDB : public ::testing::Test {
protected:
  // Replaces the whole database file and initialises the E plane alone. The text therefore needs
  // only that plane's sections, not the dE plane's or the trigger geometry.
  TOxAnalysisObject::EStatus InitE(const std::string& planeText)
  {
    fSetup.Write(planeText);
    return fSetup.InitPlane(&fSetup.E());
  }
  TriggerPlaneSetup fSetup;
};

} // namespace

TEST_F(PlaneDB, StandardPlane)
{
  ASSERT_EQ(InitE(PlaneSections("CV.tp.e")), TOxAnalysisObject::kOK);
  TOxScintPlane& e = fSetup.E();
  EXPECT_STREQ(e.GetPrefix(), "CV.tp.e.");
  EXPECT_EQ(e.GetNBars(), 4);
  EXPECT_EQ(e.GetNRefCh(), 1);
  EXPECT_DOUBLE_EQ(e.GetErrorReferenceChRateWarningThreshold(), 0.1);
  // One module for each map line: reference, left and right TDCs, then left and right ADCs. Index
  // 4 below is thus the right ADC module.
  EXPECT_EQ(e.GetDetMap()->GetSize(), 5u);
  const TOxDetMap::Module* adcRight = e.GetDetMap()->GetModule(4);
  EXPECT_EQ(adcRight->first, 13u); // 1 reference + 4 + 4 + 4 channels before it
  EXPECT_TRUE(adcRight->IsADC());
  EXPECT_EQ(e.GetDetMap()->GetModule(1)->refindex, 0);
  EXPECT_DOUBLE_EQ(e.GetRefCh(0)->GetTDCRes(), 0.5);
  for (int i = 0; i < 4; ++i) {
    TOxScintBar* bar = e.GetBar(i);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetBarNum(), i);
    // Positions are start plus bar number times increment: -0.3, -0.1, 0.1 and 0.3. The product is
    // rounded, hence the tolerance; values taken straight from the file are compared exactly.
    EXPECT_NEAR(bar->GetYPos(), -0.3 + 0.2 * i, 1e-12);
    EXPECT_EQ(bar->GetYWidth(), 0.6);
    EXPECT_EQ(bar->GetC(), 0.15);
    EXPECT_EQ(bar->GetLPMT()->GetPed(), 100);
    EXPECT_EQ(bar->GetRPMT()->GetTOffset(), 10);
    EXPECT_EQ(bar->GetRPMT()->GetRawUpLim(), 65536);
  }
}

TEST_F(PlaneDB, HeaderLinesMatchWithoutSpacesAndCase)
{
  const std::string base = PlaneSections("CV.tp.e");
  // Spaces inside the brackets and letter case do not matter, but anything after the closing
  // bracket does, even the carriage return of a DOS line end.
  struct Case {
    std::string header;
    bool ok;
  } cases[] = {{"[CV.tp.e.Calib ]", true},
               {"[ cv.tp.e.calib]", true},
               {"[cv.tp.e.calib] # note", false},
               {"[cv.tp.e.calib]\r", false}};
  for (const auto& c : cases) {
    CaptureMessages messages;
    const auto status = InitE(Replace(base, "[CV.tp.e.calib]", c.header));
    EXPECT_EQ(status == TOxAnalysisObject::kOK, c.ok) << c.header;
    if (!c.ok) {
      // The message shows the header in lower case, whatever its spelling in the file.
      EXPECT_NE(messages.Text(kError).find("Database entry \"[cv.tp.e.calib]\" not found!"),
                std::string::npos)
        << messages.Text(kError);
    }
  }
}

TEST_F(PlaneDB, DescendingLinesMakeSingleChannelModules)
{
  // eight bars: left TDCs 0..3 and then 7 down to 4
  std::string text = PlaneSections("CV.tp.e");
  // The left TDCs leave slot 2 because the right ones take its channels 0 to 7 in the next step.
  // All four groups, left and right TDCs and ADCs, must end up with eight channels, or the file is
  // refused for a mismatch.
  text = Replace(text, "  1 2 0 3 1877 0\n", "  1 4 0 3 1877 0\n  1 5 7 4 1877 0\n");
  text = Replace(text, "  1 2 4 7 1877 0\n", "  1 2 0 7 1877 0\n");
  text = Replace(text, "  1 3 0 3 1881\n", "  1 3 0 7 1881\n");
  text = Replace(text, "  1 3 4 7 1881\n", "  1 6 0 7 1881\n");
  text = Replace(text, "0 3\n0 -0.3", "0 7\n0 -0.3");
  ASSERT_EQ(InitE(text), TOxAnalysisObject::kOK);
  TOxDetMap* map = fSetup.E().GetDetMap();
  ASSERT_EQ(map->GetSize(), 1u + 1 + 4 + 1 + 2);
  EXPECT_EQ(map->GetModule(1)->GetNchan(), 4u);
  for (int k = 0; k < 4; ++k) {
    // Module 2 holds channel 7 with logical number 5, after one reference and four left channels;
    // module 5 holds channel 4 with number 8. Splitting the line keeps lo and hi equal in each
    // module while the bar order follows the file.
    const TOxDetMap::Module* m = map->GetModule(2 + k);
    EXPECT_EQ(m->lo, 7u - k);
    EXPECT_EQ(m->hi, 7u - k);
    EXPECT_EQ(m->first, 5u + k); // logical numbers rise as channels fall
  }
  EXPECT_EQ(fSetup.E().GetNBars(), 8);
}

TEST_F(PlaneDB, CalibrationGaps)
{
  // reference blocks 0 0 and 2 2 for three channels: channel 1 gets the default
  std::string text = PlaneSections("CV.tp.e");
  text = Replace(text, "  1 1 0 0 1877 -1\n",
                 "  1 1 0 0 1877 -1\n  1 1 1 1 1877 -1\n  1 1 2 2 1877 -1\n");
  text = Replace(text, "0 0\n0.5\n", "0 0\n1e-10\n2 2\n0.25\n");
  // bar blocks 0 1 and 3 3 for four bars: bar 2 continues the first block's increments
  text = Replace(text, "0 3\n0 -0.3 0  0 0.2 0\n", "0 1\n0 -0.3 0  0 0.2 0\n");
  // The last bar starts at 0.9, where the first block's increments would put it at 0.3, so the
  // checks can tell which block it came from. The increments are 0 because the block has a single
  // bar.
  text += "3 3\n0 0.9 0  0 0 0\n0.1 0.6 0.05\n0.15 2.0\n"
          "2.0 50 0.5 10 0 0 65536 0\n2.0 50 0.5 10 0 0 65536 0\n";
  ASSERT_EQ(InitE(text), TOxAnalysisObject::kOK);
  TOxScintPlane& e = fSetup.E();
  ASSERT_EQ(e.GetNRefCh(), 3);
  EXPECT_EQ(e.GetRefCh(0)->GetTDCRes(), 1e-10);
  EXPECT_EQ(e.GetRefCh(1)->GetTDCRes(), 1.0);
  EXPECT_EQ(e.GetRefCh(2)->GetTDCRes(), 0.25);
  ASSERT_EQ(e.GetNBars(), 4);
  // Bar 2 has no record of its own: its position is -0.3 + 2 x 0.2 = 0.1 and its pedestal is the
  // first block's 100.
  EXPECT_NEAR(e.GetBar(2)->GetYPos(), 0.1, 1e-12);
  EXPECT_EQ(e.GetBar(2)->GetLPMT()->GetPed(), 100);
  EXPECT_NEAR(e.GetBar(3)->GetYPos(), 0.9, 1e-12);
  EXPECT_EQ(e.GetBar(3)->GetLPMT()->GetGain(), 2.0);
}

TEST_F(PlaneDB, GapRecordsStopAtTheMappedBars)
{
  // a block beyond the bars fills the gap only up to the last mapped bar
  std::string text = PlaneSections("CV.tp.e");
  text = Replace(text, "0 3\n0 -0.3", "0 1\n0 -0.3");
  // The file ends right after this range line, with no records for the block. The read still
  // succeeds because bars 2 and 3 are filled from the first block, and with all four mapped bars
  // done nothing more is needed.
  text += "10 12\n";
  ASSERT_EQ(InitE(text), TOxAnalysisObject::kOK);
  EXPECT_EQ(fSetup.E().GetNBars(), 4);
  EXPECT_NEAR(fSetup.E().GetBar(3)->GetYPos(), 0.3, 1e-12);
}

TEST_F(PlaneDB, OptionalTablesOverrideTheBlocks)
{
  ASSERT_EQ(InitE(ReadFixture("plane_tables.dat")), TOxAnalysisObject::kOK);
  TOxScintPlane& e = fSetup.E();
  // Pedestals in the optional tables may have a fraction, which is cut off. The calib block is
  // stricter: there a pedestal of 100.5 is a read error.
  EXPECT_EQ(e.GetBar(0)->GetLPMT()->GetPed(), 12);  // 12.9, later section wins over 30
  EXPECT_EQ(e.GetBar(1)->GetLPMT()->GetPed(), -3);  // -3.7 truncated toward zero
  EXPECT_EQ(e.GetBar(2)->GetLPMT()->GetPed(), 100); // untouched
  EXPECT_EQ(e.GetBar(1)->GetLPMT()->GetGain(), 1.0);
  EXPECT_EQ(e.GetBar(2)->GetLPMT()->GetGain(), 1.5);
  EXPECT_EQ(e.GetBar(3)->GetLPMT()->GetGain(), 1.7);
  // A faulty table of this kind does not fail the initialisation: the status above is kOK and the
  // gain stays as it was.
  EXPECT_EQ(e.GetBar(2)->GetRPMT()->GetGain(), 1.0); // a right table was wrong: ignored
  EXPECT_EQ(e.GetBar(0)->GetC(), 0.12);
  EXPECT_EQ(e.GetBar(3)->GetAtt(), 3.5);
  EXPECT_EQ(e.GetBar(1)->GetRPMT()->GetTimeWExp(), -0.25);
  EXPECT_EQ(e.GetBar(2)->GetXPos(), 0.01);
  EXPECT_EQ(e.GetBar(2)->GetYWidth(), 0.7);
  EXPECT_EQ(e.GetBar(3)->GetZPos(), 0.03);
}

TEST_F(PlaneDB, ThresholdOutsideZeroToOneIsUsedWithAWarning)
{
  CaptureMessages messages;
  ASSERT_EQ(
    InitE(Replace(PlaneSections("CV.tp.e"), "WarningThreshold]\n0.1", "WarningThreshold]\n1.5")),
    TOxAnalysisObject::kOK);
  // The value is stored as read, not clamped to 1, so the warning is the only sign that it is out
  // of range.
  EXPECT_EQ(fSetup.E().GetErrorReferenceChRateWarningThreshold(), 1.5);
  EXPECT_NE(
    messages.Text(kWarning).find("Invalid value (=1.500000) from database section "
                                 "[cv.tp.e.warningthreshold] for Threshold of error reference"),
    std::string::npos)
    << messages.Text(kWarning);
}

TEST_F(PlaneDB, BrokenFilesAreRefusedWithTheirMessage)
{
  const std::string base = PlaneSections("CV.tp.e");
  // The error number tells which step failed: 9 to 11 the reference, left and right TDC lines, 12
  // the threshold or the left ADCs, 13 the right ADCs, 14 to 16 the reference calibration, 17 and
  // 18 the bar range. Numbers 1 to 5 belong to one bar record: position, widths, light speed and
  // attenuation, left end, right end.
  struct Case {
    std::string from, to, message;
  } cases[] = {
    {"[CV.tp.e.cratemap.tdc]", "[CV.tp.e.cratemap.tdx]",
     "Database entry \"[cv.tp.e.cratemap.tdc]\" not found!"},
    {"[CV.tp.e.WarningThreshold]", "[x]",
     "Database entry \"[cv.tp.e.warningthreshold]\" not found!"},
    {"[CV.tp.e.cratemap.adc]", "[x]", "Database entry \"[cv.tp.e.cratemap.adc]\" not found!"},
    {"  1 1 0 0 1877 -1", "  1 1 0 0 1877",
     "Error 9 reading [cv.tp.e.cratemap.tdc] :   1 1 0 0 1877"},
    {"  1 1 0 0 1877 -1", "  1 1 0 1 1877 -1",
     "Error 9 reading [cv.tp.e.cratemap.tdc] :   1 1 0 1 1877 -1"},
    {"  1 2 0 3 1877 0", "  1 2 0 x 1877 0",
     "Error 10 reading [cv.tp.e.cratemap.tdc] :   1 2 0 x 1877 0"},
    {"  1 2 4 7 1877 0", "  1 2 4 7.5 1877 0",
     "Error 11 reading [cv.tp.e.cratemap.tdc] :   1 2 4 7.5 1877 0"},
    {"WarningThreshold]\n0.1", "WarningThreshold]\nlow",
     "Error 12 reading [cv.tp.e.warningthreshold] : low"},
    {"  1 3 0 3 1881", "  1 3 0 3", "Error 12 reading [cv.tp.e.cratemap.adc] :   1 3 0 3"},
    {"  1 3 4 7 1881", "  1 3 4 6 1881",
     " Database corrupted, mismatch in number of ADC or TDC channels."},
    {"  1 3 4 7 1881", "  1 3 4 7 18x1",
     "Error 13 reading [cv.tp.e.cratemap.adc] :   1 3 4 7 18x1"},
    {"0 0\n0.5", "0\n0.5", "Error 14 reading [cv.tp.e.calib] : 0"},
    {"0 0\n0.5", "-1 0\n0.5", "Error 15 reading [cv.tp.e.calib] : -1 0"},
    {"0 0\n0.5", "0 0\nfast", "Error 16 reading [cv.tp.e.calib] : fast"},
    {"0 3\n0 -0.3", "0 x\n0 -0.3", "Error 17 reading [cv.tp.e.calib] : 0 x"},
    {"0 3\n0 -0.3", "3 0\n0 -0.3", "Error 18 reading [cv.tp.e.calib] : 3 0"},
    {"0 -0.3 0  0 0.2 0", "0 -0.3 0  0 0.2", "Error 1 reading [cv.tp.e.calib] : 0 -0.3 0  0 0.2"},
    {"0.1 0.6 0.05", "0.1 0.6", "Error 2 reading [cv.tp.e.calib] : 0.1 0.6"},
    {"0.15 2.0", "0.15", "Error 3 reading [cv.tp.e.calib] : 0.15"},
    {"1.0 100 0.5 10 0 0 65536 0\n1.0", "1.0 100.5 0.5 10 0 0 65536 0\n1.0",
     "Error 4 reading [cv.tp.e.calib] : 1.0 100.5 0.5 10 0 0 65536 0"},
    {"0 0 65536 0\n", "0 0 65536\n", "Error 5 reading [cv.tp.e.calib] : 1.0 100 0.5 10 0 0 65536"},
  };
  for (const auto& c : cases) {
    // Capturing anew for each case keeps a message of the previous case from satisfying the
    // search.
    CaptureMessages messages;
    std::string text = base;
    // Both end lines finish with this text, and Replace would change the first one, the left end.
    // Searching from the back reaches the right end and its error 5.
    if (c.from == "0 0 65536 0\n") // the last line of the file: the right end
      text = base.substr(0, base.rfind(c.from)) + c.to;
    else
      text = Replace(base, c.from, c.to);
    EXPECT_EQ(InitE(text), TOxAnalysisObject::kInitError) << c.message;
    EXPECT_NE(messages.Text(kError).find(c.message), std::string::npos)
      << c.message << "\n got: " << messages.Text(kError);
  }
}

TEST_F(PlaneDB, EndOfFileInsideABlockIsOneError)
{
  CaptureMessages messages;
  const std::string base = PlaneSections("CV.tp.e");
  // The text is cut just before the first end marker, so the file stops after the reference
  // channel's line, while the reader still expects more lines or the marker.
  EXPECT_EQ(InitE(base.substr(0, base.find(" -1 0 0 0 0 0"))), TOxAnalysisObject::kInitError);
  const auto errors = messages.OfLevel(kError);
  // The count matters: the steps after the failed one must not add errors of their own.
  ASSERT_EQ(errors.size(), 1u) << messages.Text(kError);
  EXPECT_NE(errors[0].text.find("Unexpected end of database file"), std::string::npos);
  EXPECT_NE(errors[0].text.find("[cv.tp.e.cratemap.tdc]"), std::string::npos);
}

TEST_F(PlaneDB, MissingFileIsAFileError)
{
  // no db_CV.tp.dat written
  EXPECT_EQ(fSetup.InitPlane(&fSetup.E()), TOxAnalysisObject::kFileError);
}

TEST_F(PlaneDB, RepeatedReadKeepsTheSizeAndRefusesAnother)
{
  const std::string base = PlaneSections("CV.tp.e");
  ASSERT_EQ(InitE(base), TOxAnalysisObject::kOK);
  {
    // The inner scope ends this capture before the five-bar read, which has to produce the warning
    // again by itself.
    CaptureMessages messages;
    // Only the first match is changed, which is the left end, so the new gain must show up in the
    // left PMT.
    ASSERT_EQ(InitE(Replace(base, "1.0 100 0.5", "2.0 100 0.5")), TOxAnalysisObject::kOK);
    EXPECT_NE(messages.Text(kWarning).find("Re-initializing: detectors must be the SAME SIZE!"),
              std::string::npos);
    EXPECT_EQ(fSetup.E().GetBar(1)->GetLPMT()->GetGain(), 2.0); // re-read
  }
  // five bars instead of four
  std::string five = base;
  // Map and calibration are changed together: left channels 0 to 4, right 5 to 9, bars 0 to 4. The
  // file is consistent in itself, so the changed size is the only ground for refusing it.
  five = Replace(five, "  1 2 0 3 1877 0\n", "  1 2 0 4 1877 0\n");
  five = Replace(five, "  1 2 4 7 1877 0\n", "  1 2 5 9 1877 0\n");
  five = Replace(five, "  1 3 0 3 1881\n", "  1 3 0 4 1881\n");
  five = Replace(five, "  1 3 4 7 1881\n", "  1 3 5 9 1881\n");
  five = Replace(five, "0 3\n0 -0.3", "0 4\n0 -0.3");
  CaptureMessages messages;
  EXPECT_EQ(InitE(five), TOxAnalysisObject::kInitError);
  EXPECT_NE(messages.Text(kWarning).find("Re-initializing: detectors must be the SAME SIZE!"),
            std::string::npos);
  EXPECT_NE(messages.Text(kError).find("5 bars refused"), std::string::npos)
    << messages.Text(kError);
}

TEST_F(PlaneDB, GetTableCountsAndRanges)
{
  // GetTable is protected: reached through a derived plane
  struct Plane : TOxScintPlane {
    using TOxScintPlane::GetTable;
    using TOxScintPlane::GetParameter;
  } plane;
  // Three [t] sections: a good one with its values spread over two lines, one with three values
  // for the range 0 to 1, and one whose range goes up to 9.
  const std::string path =
    fSetup.Dir().Write("table.dat", "[t]\n2 4\n1 2\n3\n[t]\n# again\n0 1\n5 6 7\n"
                                    "[t]\n3 9\n1\n[u]\nkey 2.5\n");
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  Double_t values[20];
  Int_t first = 0, last = 0;
  EXPECT_EQ(plane.GetTable(file, "[t]", values, 10, &first, &last), 0);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  // Values are stored from index 0, not at their bar numbers: entries 2, 3 and 4 land in
  // values[0], values[1] and values[2].
  EXPECT_EQ(values[2], 3);
  CaptureMessages messages;
  // The search goes on from the current file position, so each call with the same header finds the
  // next [t] section. The order of these calls is therefore part of the test.
  EXPECT_EQ(plane.GetTable(file, "[t]", values, 10, &first, &last), 2); // three values for two
  EXPECT_NE(messages.Text(kError).find("Error 2 reading [t] data: check the number of entries."),
            std::string::npos)
    << messages.Text(kError);
  // The return value and the number in the message differ: both kinds of faulty table return 2,
  // while the message says 2 for a wrong count and 3 for a bad range line.
  EXPECT_EQ(plane.GetTable(file, "[t]", values, 5, &first, &last), 2); // 9 beyond 5 values
  EXPECT_NE(messages.Text(kError).find("Error 3 reading [t] data line: 3 9"), std::string::npos);
  // No [t] section is left, which gives -1; a null file gives 3 instead. Callers can thus tell an
  // absent optional table from a faulty one.
  EXPECT_EQ(plane.GetTable(file, "[t]", values, 10, &first, &last), -1);
  EXPECT_EQ(plane.GetTable(nullptr, "[t]", values, 10, &first, &last), 3);
  // The failed search ran to the end of the file, so it has to be rewound before looking for [u].
  std::rewind(file);
  // Finding the section leaves the file just after its header, where GetParameter reads the next
  // line as key and value.
  ASSERT_TRUE(SectionFile::FindSection(file, "[u]"));
  Double_t v = 0;
  EXPECT_EQ(plane.GetParameter(file, "key", &v), 0);
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(plane.GetParameter(file, "key", &v), 3); // end of file
  std::fclose(file);
}

TEST_F(PlaneDB, CommentsGluedToTheLastNumberAreIgnored)
{
  const std::string base = PlaneSections("CV.tp.e");
  struct Case {
    std::string from, to;
  } cases[] = {
    {"  1 2 0 3 1877 0\n", "  1 2 0 3 1877 0# left TDCs\n"},
    {" -1 0 0 0 0 0\n", " -1 0 0 0 0 0# end of the reference channels\n"},
    {"  1 3 0 3 1881\n", "  1 3 0 3 1881# left ADCs\n"},
    {"WarningThreshold]\n0.1\n", "WarningThreshold]\n0.1# rate\n"},
    {"0 0\n0.5\n", "0 0# reference channel\n0.5#ns\n"},
    {"0 3\n0 -0.3 0  0 0.2 0\n", "0 3# bars\n0 -0.3 0  0 0.2 0# position\n"},
    {"0.15 2.0\n", "0.15 2.0# c att\n"},
    {"1.0 100 0.5 10 0 0 65536 0\n1.0", "1.0 100 0.5 10 0 0 65536 0# left\n1.0"},
  };
  for (const auto& c : cases) {
    CaptureMessages messages;
    ASSERT_EQ(InitE(Replace(base, c.from, c.to)), TOxAnalysisObject::kOK) << c.to << "\n"
                                                                          << messages.Text(kError);
    // Every case must give exactly the standard plane. The reference index and the wrap-around
    // stand last on their lines, so they are the numbers a glued comment would spoil first.
    TOxScintPlane& e = fSetup.E();
    EXPECT_EQ(e.GetNBars(), 4) << c.to;
    EXPECT_EQ(e.GetDetMap()->GetSize(), 5u) << c.to;
    EXPECT_EQ(e.GetDetMap()->GetModule(1)->refindex, 0) << c.to;
    EXPECT_EQ(e.GetErrorReferenceChRateWarningThreshold(), 0.1) << c.to;
    EXPECT_EQ(e.GetRefCh(0)->GetTDCRes(), 0.5) << c.to;
    EXPECT_EQ(e.GetBar(3)->GetC(), 0.15) << c.to;
    EXPECT_EQ(e.GetBar(3)->GetAtt(), 2.0) << c.to;
    EXPECT_EQ(e.GetBar(3)->GetLPMT()->GetRawWrapAround(), 0) << c.to;
  }
  // the last line of the file, the right end
  const std::string last = "1.0 100 0.5 10 0 0 65536 0\n";
  // The wrap-around is 4096 here, not 0, so a last number lost together with its comment cannot
  // pass for the standard value.
  ASSERT_EQ(InitE(base.substr(0, base.rfind(last)) + "1.0 100 0.5 10 0 0 65536 4096# right\n"),
            TOxAnalysisObject::kOK);
  EXPECT_EQ(fSetup.E().GetBar(0)->GetRPMT()->GetRawWrapAround(), 4096);
  // text glued to a number that is not a comment is still a misread number
  CaptureMessages messages;
  EXPECT_EQ(InitE(Replace(base, "  1 2 0 3 1877 0\n", "  1 2 0 3 1877 0x\n")),
            TOxAnalysisObject::kInitError);
  EXPECT_NE(
    messages.Text(kError).find("Error 10 reading [cv.tp.e.cratemap.tdc] :   1 2 0 3 1877 0x"),
    std::string::npos)
    << messages.Text(kError);
}

TEST_F(PlaneDB, LongLinesAreReadWhole)
{
  // lines longer than any line buffer: a comment whose tail is a number, a
  // data line padded with blanks, a header after a long comment
  const std::string base = PlaneSections("CV.tp.e");
  const std::string pad(400, ' ');
  // Read in pieces, the first case would leave its tail 0.9 to be taken as the threshold, which is
  // why 0.1 is checked below. In the second, 400 blanks separate the bar range from its line end.
  struct Case {
    std::string from, to;
  } cases[] = {
    {"WarningThreshold]\n0.1\n", "WarningThreshold]\n#" + pad + "0.9\n0.1\n"},
    {"0 3\n0 -0.3", "0 3" + pad + "\n0 -0.3"},
    {"  1 2 4 7 1877 0\n", "  1 2 4 7 1877 0" + pad + "# right TDCs\n"},
    {"[CV.tp.e.calib]\n", "# " + pad + " 0 7\n[CV.tp.e.calib]\n"},
  };
  for (const auto& c : cases) {
    CaptureMessages messages;
    ASSERT_EQ(InitE(Replace(base, c.from, c.to)), TOxAnalysisObject::kOK) << messages.Text(kError);
    EXPECT_EQ(fSetup.E().GetErrorReferenceChRateWarningThreshold(), 0.1);
    EXPECT_EQ(fSetup.E().GetNBars(), 4);
    EXPECT_NEAR(fSetup.E().GetBar(3)->GetYPos(), 0.3, 1e-12);
  }
  // an optional table's range line with a long tail
  ASSERT_EQ(InitE(base + "[CV.tp.e.left_gain]\n2 3" + pad + "\n1.5 1.7\n"), TOxAnalysisObject::kOK);
  // The table covers bars 2 and 3 with 1.5 and 1.7, so bar 3 takes the second value.
  EXPECT_EQ(fSetup.E().GetBar(3)->GetLPMT()->GetGain(), 1.7);
}

TEST_F(PlaneDB, RefusedModulesAndTableRangesAreReportedAsTheyStand)
{
  const std::string base = PlaneSections("CV.tp.e");
  {
    // the map refuses crate 40: its own reason, then the reader's message
    CaptureMessages messages;
    EXPECT_EQ(InitE(Replace(base, "  1 2 0 3 1877 0", "  40 2 0 3 1877 0")),
              TOxAnalysisObject::kInitError);
    const std::string errors = messages.Text(kError);
    EXPECT_NE(errors.find("crate 40 outside 0..31"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Too many DetMap modules (maximum allowed - 65535)."), std::string::npos)
      << errors;
  }
  // a bar_geom range beyond the bars: the range line as it stands in the file
  CaptureMessages messages;
  // Four bars allow the numbers 0 to 3. The message has to repeat the range line with its double
  // blank and comment, so the reader must keep the raw line and not rebuild it from the parsed
  // numbers.
  EXPECT_EQ(InitE(base + "[CV.tp.e.bar_geom]\n4  4 # one too far\n0 0 0 0.1 0.6 0.05\n"),
            TOxAnalysisObject::kInitError);
  EXPECT_NE(messages.Text(kError).find("Error reading [cv.tp.e.bar_geom] : 4  4 # one too far, "
                                       "first=4, last=4, nRPMTs=4"),
            std::string::npos)
    << messages.Text(kError);
}

namespace {
/// A file of the standard plane with optional tables appended.
struct Impossible {
  std::string from, to; // replacement in the standard plane ("" appends to)
  std::string section;  // of the message
  std::string reason;   // part of the message
  std::string line;     // the line the message shows
};

// The two end lines of the standard plane are equal. The start of a following line in the pattern
// fixes it to the left end, since nothing follows the right end.
const std::string kLeftEnd = "1.0 100 0.5 10 0 0 65536 0\n1.0";

std::vector<Impossible> ImpossibleValues()
{
  // The replaced line is also the line the message must quote, so one string serves for both. The
  // added "1.0" gives back the start of the right end's line, which the pattern had taken in.
  auto leftEnd = [](const std::string& values, const std::string& reason) {
    return Impossible{kLeftEnd, values + "\n1.0", "calib", reason, values};
  };
  // One message covers five of the fields, so only the quoted line shows which of them is not
  // finite.
  const std::string finiteEnd =
    "a gain, resolution, time offset, walk or wrap-around that is not finite";
  // With 2147483647 as the last channel, a count of last - first + 1 no longer fits a 32-bit int,
  // so the bounds have to be checked before channels are counted. Numbers such as 1e400 and 1e309
  // exceed the range of a double and are refused like inf.
  return {
    // read-out map: raw channels are 0..127, reference indices name a reference channel
    {"  1 2 0 3 1877 0", "  1 2 0 300 1877 0", "cratemap.tdc",
     "channel 300 beyond the module's channels 0..127", "  1 2 0 300 1877 0"},
    {"  1 2 0 3 1877 0", "  1 2 0 2147483647 1877 0", "cratemap.tdc",
     "channel 2147483647 beyond the module's channels 0..127", "  1 2 0 2147483647 1877 0"},
    {"  1 2 4 7 1877 0", "  1 2 128 4 1877 0", "cratemap.tdc", "channel 128 beyond",
     "  1 2 128 4 1877 0"},
    {"  1 3 4 7 1881", "  1 3 4 200 1881", "cratemap.adc", "channel 200 beyond",
     "  1 3 4 200 1881"},
    {"  1 2 0 3 1877 0", "  1 2 0 3 1877 1", "cratemap.tdc",
     "reference index 1 names no reference channel (1 mapped)", "  1 2 0 3 1877 1"},
    {"  1 2 4 7 1877 0", "  1 2 4 7 1877 2147483647", "cratemap.tdc",
     "reference index 2147483647 names no reference channel", "  1 2 4 7 1877 2147483647"},
    // reference resolution
    {"0 0\n0.5\n", "0 0\n0\n", "calib", "a TDC resolution that is not a finite number other than 0",
     "0"},
    {"0 0\n0.5\n", "0 0\nnan\n", "calib", "a TDC resolution that is not a finite", "nan"},
    {"0 0\n0.5\n", "0 0\n-inf\n", "calib", "a TDC resolution that is not a finite", "-inf"},
    {"0 0\n0.5\n", "0 0\n1e400\n", "calib", "a TDC resolution that is not a finite", "1e400"},
    // bar ends
    leftEnd("1.0 100 0 10 0 0 65536 0", "a TDC resolution of 0"),
    leftEnd("1.0 100 nan 10 0 0 65536 0", finiteEnd),
    leftEnd("nan 100 0.5 10 0 0 65536 0", finiteEnd),
    leftEnd("inf 100 0.5 10 0 0 65536 0", finiteEnd),
    leftEnd("1.0 100 0.5 1e309 0 0 65536 0", finiteEnd),
    leftEnd("1.0 100 0.5 10 nan 0 65536 0", finiteEnd),
    leftEnd("1.0 100 0.5 10 0 0 65536 inf", finiteEnd),
    leftEnd("1.0 100 0.5 10 0 0 65536 -4096", "a negative wrap-around range"),
    leftEnd("1.0 2147483647 0.5 10 0 0 65536 0", "a pedestal beyond the raw ADC values 0..1048575"),
    leftEnd("1.0 -2147483648 0.5 10 0 0 65536 0", "a pedestal beyond the raw ADC values"),
    leftEnd("1.0 100 0.5 10 0 65536 0 0", "a lower raw limit 65536 above the upper one 0"),
    {"0.15 2.0\n", "nan 2.0\n", "calib", "a light speed or attenuation length that is not finite",
     "nan 2.0"},
    {"0.15 2.0\n", "0.15 inf\n", "calib", "a light speed or attenuation length", "0.15 inf"},
    {"0 -0.3 0  0 0.2 0\n", "nan -0.3 0  0 0.2 0\n", "calib",
     "a bar position or increment that is not finite", "nan -0.3 0  0 0.2 0"},
    {"0 -0.3 0  0 0.2 0\n", "0 -0.3 0  0 inf 0\n", "calib", "a bar position or increment",
     "0 -0.3 0  0 inf 0"},
    {"0.1 0.6 0.05\n", "0.1 -inf 0.05\n", "calib", "a bar width that is not finite",
     "0.1 -inf 0.05"},
    // optional tables: the range line is shown
    {"", "[CV.tp.e.left_gain]\n2 3\n1.5 nan\n", "left_gain", "a value for bar 3 that is not finite",
     "2 3"},
    {"", "[CV.tp.e.speed_of_light]\n0 0\ninf\n", "speed_of_light",
     "a value for bar 0 that is not finite", "0 0"},
    {"", "[CV.tp.e.left_walkcor]\n1 1\n-nan\n", "left_walkcor", "not finite", "1 1"},
    {"", "[CV.tp.e.right_walkexp]\n1 1\n1e400\n", "right_walkexp", "not finite", "1 1"},
    {"", "[CV.tp.e.right_pedestals]\n0 1\n100 2e6\n", "right_pedestals",
     "a pedestal 2e+06 for bar 1 beyond the raw ADC values 0..1048575", "0 1"},
    {"", "[CV.tp.e.bar_geom]\n1 1\n0 0 nan 0.1 0.6 0.05\n", "bar_geom",
     "a position or width of bar 1 that is not finite", "1 1"},
  };
}
} // namespace

TEST_F(PlaneDB, ImpossibleValuesAreRefusedNamingSectionFileAndLine)
{
  const std::string base = PlaneSections("CV.tp.e");
  const std::string file = (fSetup.Dir() / "db_CV.tp.dat");
  // The same plane object reads one refused file after another, so a failed read must not leave
  // anything behind that changes the outcome of the next.
  for (const Impossible& c : ImpossibleValues()) {
    CaptureMessages messages;
    // The optional tables are absent from the standard plane, so there is nothing to replace and
    // their text is added at the end.
    const std::string text = c.from.empty() ? base + c.to : Replace(base, c.from, c.to);
    EXPECT_EQ(InitE(text), TOxAnalysisObject::kInitError) << c.to;
    // Section, file and line are checked as one string, such as " in section [cv.tp.e.calib] of ",
    // the path and ": nan 2.0", so they must come from the same message and in this order.
    const std::string wanted = " in section [cv.tp.e." + c.section + "] of " + file + ": " + c.line;
    const std::string errors = messages.Text(kError);
    EXPECT_NE(errors.find(c.reason), std::string::npos) << c.to << "\n got: " << errors;
    EXPECT_NE(errors.find(wanted), std::string::npos) << wanted << "\n got: " << errors;
  }
}

TEST_F(PlaneDB, TheLargestPossibleValuesAreAccepted)
{
  const std::string base = PlaneSections("CV.tp.e");
  // These values sit right at the limits of the refusals above: channel 127 in a falling range of
  // four, the smallest double that is not 0 as a resolution, pedestals of 1048575 either way, and
  // equal lower and upper raw limits. The light speed only has to be finite, so a negative one
  // passes.
  struct Case {
    std::string from, to;
  } cases[] = {
    {"  1 2 4 7 1877 0", "  1 2 127 124 1877 0"},
    {"0 0\n0.5\n", "0 0\n1.7976931348623157e308\n"},
    {"0 0\n0.5\n", "0 0\n-4.9e-324\n"},
    {kLeftEnd, "1.0 1048575 0.5 10 0 0 65536 1.7976931348623157e308\n1.0"},
    {kLeftEnd, "1.0 -1048575 0.5 10 0 -2147483648 2147483647 0\n1.0"},
    {kLeftEnd, "0 100 0.5 10 0 7 7 0\n1.0"}, // gain 0, a one-count window
    {"0.15 2.0\n", "-1.7976931348623157e308 1.7976931348623157e308\n"},
  };
  for (const auto& c : cases) {
    CaptureMessages messages;
    EXPECT_EQ(InitE(Replace(base, c.from, c.to)), TOxAnalysisObject::kOK) << c.to << "\n"
                                                                          << messages.Text(kError);
  }
  // The pedestal limit holds for the value after truncation: 1048575.9 becomes 1048575 and is
  // accepted, where 2e6 is refused.
  ASSERT_EQ(InitE(base + "[CV.tp.e.left_pedestals]\n0 1\n1048575.9 -1048575.9\n"),
            TOxAnalysisObject::kOK);
  EXPECT_EQ(fSetup.E().GetBar(0)->GetLPMT()->GetPed(), 1048575);
  EXPECT_EQ(fSetup.E().GetBar(1)->GetLPMT()->GetPed(), -1048575);
}

TEST_F(PlaneDB, ThresholdNaNIsWarnedAbout)
{
  CaptureMessages messages;
  ASSERT_EQ(
    InitE(Replace(PlaneSections("CV.tp.e"), "WarningThreshold]\n0.1", "WarningThreshold]\nnan")),
    TOxAnalysisObject::kOK);
  // NaN is not equal to itself, so the stored value needs isnan. A range check written as below 0
  // or above 1 would miss it, yet the warning must come, and unlike a NaN in the calibration it
  // does not stop the read.
  EXPECT_TRUE(std::isnan(fSetup.E().GetErrorReferenceChRateWarningThreshold()));
  EXPECT_NE(messages.Text(kWarning).find("Invalid value (=nan) from database section "
                                         "[cv.tp.e.warningthreshold]"),
            std::string::npos)
    << messages.Text(kWarning);
}

TEST_F(PlaneDB, CommentSkippingTakesTheWholeLine)
{
  // the public step keeps the beginning of the comment in the buffer it is given
  const std::string path =
    fSetup.Dir().Write("comments.dat", "# " + std::string(300, 'x') + " 7\n\n5\n# tail");
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char buf[10];
  EXPECT_EQ(fSetup.E().ReadNumberSignStartComment(file, buf, sizeof buf), buf);
  // Ten bytes hold nine characters and the terminating zero: the sign, a blank and seven x. The
  // rest of the long line is still consumed, otherwise its tail " 7" would be the next thing read.
  EXPECT_STREQ(buf, "# xxxxxxx");
  // An empty line is skipped like a comment. The call goes through the trigger plane to show that
  // both classes offer the same step on the same file.
  EXPECT_EQ(fSetup.TP().ReadNumberSignStartComment(file, buf, sizeof buf), buf); // the empty line
  EXPECT_STREQ(buf, "\n");
  // A data line gives null and stays unread: the file position must be back at its start, as the
  // following ReadLine proves by getting "5" whole.
  EXPECT_EQ(fSetup.E().ReadNumberSignStartComment(file, buf, sizeof buf), nullptr);
  std::string line;
  ASSERT_TRUE(SectionFile::ReadLine(file, line));
  EXPECT_EQ(line, "5\n");
  EXPECT_EQ(fSetup.E().ReadNumberSignStartComment(file, buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "# tail"); // the last line, without a newline
  // Null also means the end of the file, so by itself it does not promise that a data line
  // follows.
  EXPECT_EQ(fSetup.E().ReadNumberSignStartComment(file, buf, sizeof buf), nullptr);
  std::fclose(file);
}
