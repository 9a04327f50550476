#ifndef Corvane_tests_ScintFixture_h
#define Corvane_tests_ScintFixture_h

/// Test set-up of the trigger plane: a spectrometer "CV" holding a trigger
/// plane "tp", its database written into a scratch directory, and hand-built
/// raw events.  The standard plane has one reference channel and four bars,
/// in nanoseconds and metres:
///   crate 1 slot 1 ch 0      reference (resolution 0.5 ns)
///   crate 1 slot 2 ch 0..3   left TDCs,  ch 4..7 right TDCs (0.5 ns, offset 10 ns)
///   crate 1 slot 3 ch 0..3   left ADCs,  ch 4..7 right ADCs (pedestal 100, gain 1)
/// bars at x = 0, y = -0.3 + 0.2 i, z = 0, widths 0.1 0.6 0.05, c = 0.15 m/ns.

#include "TempDir.h"

#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"
#include "TOxScintPlane.h"
#include "TOxTriggerPlane.h"

#include "TDatime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ScintTest {

/// The sections of one plane (prefix such as "CV.tp.e").
inline std::string PlaneSections(const std::string& prefix, int crate = 1)
{
  const std::string c = std::to_string(crate);
  return "[" + prefix +
         ".cratemap.tdc]\n"
         "# crate slot lo hi model refindex\n"
         "  " +
         c +
         " 1 0 0 1877 -1\n"
         " -1 0 0 0 0 0\n"
         "  " +
         c +
         " 2 0 3 1877 0\n"
         " -1 0 0 0 0 0\n"
         "  " +
         c +
         " 2 4 7 1877 0\n"
         " -1 0 0 0 0 0\n"
         "[" +
         prefix +
         ".WarningThreshold]\n"
         "0.1\n"
         "[" +
         prefix +
         ".cratemap.adc]\n"
         "  " +
         c +
         " 3 0 3 1881\n"
         " -1 0 0 0 0\n"
         "  " +
         c +
         " 3 4 7 1881\n"
         " -1 0 0 0 0\n"
         "[" +
         prefix +
         ".calib]\n"
         "0 0\n"
         "0.5\n"
         "0 3\n"
         "0 -0.3 0  0 0.2 0\n"
         "0.1 0.6 0.05\n"
         "0.15 2.0\n"
         "1.0 100 0.5 10 0 0 65536 0\n"
         "1.0 100 0.5 10 0 0 65536 0\n";
}

/// The trigger plane's own sections.
inline std::string TriggerSections(const std::string& prefix = "CV.tp")
{
  return "[" + prefix +
         ".geometry]\n"
         "0 0 1.0\n"
         "1 0 0\n"
         "0 1 0\n"
         "[" +
         prefix +
         ".hit_acceptance]\n"
         "0.05 0.1 0.5\n"
         "-5 5\n"
         "0.2 0.2\n";
}

inline std::string StandardFile()
{
  return TriggerSections() + PlaneSections("CV.tp.e", 1) + PlaneSections("CV.tp.de", 2);
}

/// A spectrometer "CV" with trigger plane "tp" reading db_CV.tp.dat from a
/// scratch directory.
class TriggerPlaneSetup {
public:
  TriggerPlaneSetup() : fCV(new TOxApparatus("CV", "test arm"))
  {
    OxDB::SetDBDir(fDir.Path().c_str());
    fTP = new TOxTriggerPlane("tp", "", nullptr);
    fCV->AddDetector(fTP);
  }
  void Write(const std::string& text) { fDir.Write("db_CV.tp.dat", text); }
  TOxAnalysisObject::EStatus Init() { return fTP->Init(TDatime(2026, 1, 1, 0, 0, 0)); }
  /// Initialises one plane alone (the trigger plane's prefix made first).
  TOxAnalysisObject::EStatus InitPlane(TOxScintPlane* plane)
  {
    fTP->MakePrefix();
    return plane->Init(TDatime(2026, 1, 1, 0, 0, 0));
  }
  TOxTriggerPlane& TP() { return *fTP; }
  TOxScintPlane& E() { return *fTP->GetEPlane(); }
  TOxScintPlane& DE() { return *fTP->GetdEPlane(); }
  const TempDir& Dir() const { return fDir; }

private:
  TempDir fDir{"scint"};
  std::unique_ptr<TOxApparatus> fCV; // owns the trigger plane
  TOxTriggerPlane* fTP;              // not owned
};

/// text with the first occurrence of from replaced by to (which must exist).
inline std::string Replace(std::string text, const std::string& from, const std::string& to)
{
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

/// Loads a raw event into evdata.
inline void Load(const TOxRawEvent& event, TOxEvData& evdata)
{
  const auto record = event.GetRecord();
  ASSERT_EQ(evdata.LoadEvent(record.data(), record.size()), 0) << evdata.GetLoadError();
}

} // namespace ScintTest

#endif
