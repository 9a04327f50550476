#ifndef GroupFit_tests_GroupFitFixture_h
#define GroupFit_tests_GroupFitFixture_h

/// Test helpers of the group-fit chamber: its database made from the
/// fixture file with lines edited, written into a scratch database
/// directory; a chamber "GF.mwdc" read from it; the standard log stream
/// captured.

#include "CaptureMessages.h"
#include "ChamberFixture.h"
#include "FileContents.h"
#include "TempDir.h"

#include "TOxMWDC.h"
#include "TOxMWDCHit.h"
#include "TOxMWDCPlane.h"

#include "TOxApparatus.h"
#include "TOxDB.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace GroupFitTest {

inline std::string FixturePath(const std::string& name)
{
  return std::string(CORVANE_TEST_DATA) + "/mwdc/" + name;
}

inline std::string SourceDir()
{
  return std::string(CORVANE_TEST_DATA) + "/../..";
}

using RindleTest::RunDate;

/// The fixture database as text, with whole lines replaced or removed.
class ChamberDB {
public:
  explicit ChamberDB(const std::string& file = FixturePath("db_GF.mwdc.dat"))
    : fText(FileText(file))
  {
    EXPECT_FALSE(fText.empty()) << file;
  }
  /// Replaces the first occurrence of a line (without its line end) after
  /// the line `after` (a header, say); an empty replacement removes it.
  ChamberDB& Replace(const std::string& line, const std::string& by, const std::string& after = "")
  {
    const size_t from = after.empty() ? 0 : fText.find(after + "\n");
    EXPECT_NE(from, std::string::npos) << after;
    const size_t at = fText.find(line + "\n", from);
    EXPECT_NE(at, std::string::npos) << line;
    if (at == std::string::npos)
      return *this;
    fText.replace(at, line.size() + 1, by.empty() ? "" : by + "\n");
    return *this;
  }
  ChamberDB& Append(const std::string& text)
  {
    fText += text;
    return *this;
  }
  const std::string& Text() const { return fText; }
  /// Writes db_GF.mwdc.dat into dir and makes dir the database directory.
  void Install(const TempDir& dir) const
  {
    dir.Write("db_GF.mwdc.dat", fText);
    OxDB::SetDBDir(dir.Path().c_str());
  }

private:
  std::string fText;
};

/// A chamber "mwdc" of an apparatus "GF" (which does not own it).
struct TestChamber {
  TestChamber() : mwdc(std::make_unique<TOxMWDC>("mwdc", "test chamber", &app)) {}
  TOxAnalysisObject::EStatus Init() { return mwdc->Init(RunDate()); }
  TOxMWDC* operator->() const { return mwdc.get(); }
  TOxMWDCPlane* Plane(int i) const { return mwdc->GetPlane(i); }

  TOxApparatus app{"GF", "test apparatus"};
  std::unique_ptr<TOxMWDC> mwdc;
};

/// Raw events built hit by hit, as in the tree-search chamber's tests.
using RindleTest::RawEvent;

/// Collects what is written to std::clog while it lives.
class CaptureLog {
public:
  CaptureLog() : fOld(std::clog.rdbuf(fText.rdbuf())) {}
  ~CaptureLog() { std::clog.rdbuf(fOld); }
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;
  std::string Text() const { return fText.str(); }
  bool Has(const std::string& piece) const { return Text().find(piece) != std::string::npos; }

private:
  std::ostringstream fText;
  std::streambuf* fOld;
};

} // namespace GroupFitTest

#endif
