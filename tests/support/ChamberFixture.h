#ifndef Rindle_tests_ChamberFixture_h
#define Rindle_tests_ChamberFixture_h

/// Test helpers for the tree-search chamber: a chamber database made from a
/// fixture file with keys replaced, removed or added, written into a
/// temporary database directory; a chamber "CV.mwdc" read from it; raw
/// events built hit by hit and loaded as the event loop loads them.

#include "TempDir.h"

#include "MWDC.h"
#include "TDatime.h"
#include "TOxApparatus.h"
#include "TOxDB.h"
#include "TOxEvData.h"
#include "TOxRawWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace RindleTest {

inline std::string FixturePath(const std::string& name)
{
  return std::string(CORVANE_TEST_DATA) + "/rindle/" + name;
}

inline std::string SampleDBPath()
{
  return std::string(CORVANE_TEST_DATA) + "/../../db/sample";
}

inline const TDatime& RunDate()
{
  static const TDatime date(2024, 3, 15, 12, 0, 0);
  return date;
}

/// A chamber database: the lines of a fixture file, edited by key.
class ChamberDB {
public:
  explicit ChamberDB(const std::string& file = FixturePath("db_CV.mwdc.dat"))
  {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
      fLines.push_back(line);
    EXPECT_FALSE(fLines.empty()) << file;
  }

  /// Replaces the value of the full key (all its lines), or appends it.
  ChamberDB& Set(const std::string& key, const std::string& value)
  {
    const size_t at = Erase(key);
    fLines.insert(fLines.begin() + at, key + " = " + value);
    return *this;
  }
  /// Removes the key and its continuation lines.
  ChamberDB& Remove(const std::string& key)
  {
    Erase(key);
    return *this;
  }
  /// Gives plane `from` the name `to`: its keys and its planeconfig entry.
  ChamberDB& RenamePlane(const std::string& from, const std::string& to)
  {
    const std::string key = "CV.mwdc." + from + ".";
    for (auto& line : fLines) {
      if (line.compare(0, key.size(), key) == 0)
        line = "CV.mwdc." + to + "." + line.substr(key.size());
      if (KeyOf(line) == "CV.mwdc.planeconfig")
        line = ReplaceWord(line, from, to);
    }
    return *this;
  }
  ChamberDB& Append(const std::string& text)
  {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      fLines.push_back(line);
    return *this;
  }
  std::string Text() const
  {
    std::string text;
    for (const auto& line : fLines)
      text += line + "\n";
    return text;
  }
  /// Writes db_CV.mwdc.dat into dir and makes dir the database directory.
  void Install(const TempDir& dir) const
  {
    dir.Write("db_CV.mwdc.dat", Text());
    OxDB::SetDBDir(dir.Path().c_str());
  }

private:
  static std::string KeyOf(const std::string& line)
  {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#')
      return "";
    std::string key = line.substr(0, eq);
    key.erase(key.find_last_not_of(" \t") + 1);
    key.erase(0, key.find_first_not_of(" \t"));
    return key;
  }
  static std::string ReplaceWord(const std::string& line, const std::string& from,
                                 const std::string& to)
  {
    std::istringstream in(line.substr(line.find('=') + 1));
    std::string out = line.substr(0, line.find('=') + 1);
    for (std::string word; in >> word;)
      out += " " + (word == from ? to : word);
    return out;
  }
  static bool EndsValue(const std::string& line)
  {
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#' || line[first] == '[' ||
           line.find('=') != std::string::npos;
  }
  // removes the key's lines; returns where they were (the end if absent)
  size_t Erase(const std::string& key)
  {
    for (size_t i = 0; i < fLines.size(); ++i) {
      if (KeyOf(fLines[i]) != key)
        continue;
      size_t end = i + 1;
      while (end < fLines.size() && !EndsValue(fLines[end]))
        ++end;
      fLines.erase(fLines.begin() + i, fLines.begin() + end);
      return i;
    }
    return fLines.size();
  }

  std::vector<std::string> fLines;
};

/// Keys of one more plane of 16 wires at z (m) in crate 1: channels
/// lo..lo+15 of the slot, TDC offsets 0.
inline std::string PlaneBlock(const std::string& name, Double_t z, int slot, int lo, int refchan)
{
  std::ostringstream out;
  const std::string key = "CV.mwdc." + name + ".";
  out << key << "position = 0 0 " << z << "\n"
      << key << "size = 0.16 0.16 0.001\n"
      << key << "nwires = 16\n"
      << key << "wire.pos = -0.075\n"
      << key << "detmap = 1 " << slot << " " << lo << " " << lo + 15 << " 0 " << refchan << "\n"
      << key << "tdc.offsets = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  return out.str();
}

/// The test chamber with six x planes: x1/x1p, x2/x2p, x3/x3p.
inline ChamberDB SixXPlanes()
{
  ChamberDB db;
  db.Set("CV.mwdc.planeconfig", "u1 u1p v1 v1p x1 x1p u2 v2 x2 x2p x3 x3p")
    .Append(PlaneBlock("x2p", 0.57, 4, 32, -1))
    .Append(PlaneBlock("x3", 0.80, 4, 48, -1))
    .Append(PlaneBlock("x3p", 0.81, 4, 64, -1));
  return db;
}

/// A chamber "mwdc" of an apparatus "CV" (which does not own it).
struct TestChamber {
  explicit TestChamber(const char* name = "mwdc")
    : mwdc(std::make_unique<Rindle::MWDC>(name, "test chamber", &app))
  {
  }
  TOxAnalysisObject::EStatus Init() { return mwdc->Init(RunDate()); }
  Rindle::MWDC* operator->() const { return mwdc.get(); }

  TOxApparatus app{"CV", "test apparatus"};
  std::unique_ptr<Rindle::MWDC> mwdc;
};

/// One raw event: hits added by crate, slot, channel and value, then
/// loaded into the event data as the event loop does.
class RawEvent {
public:
  explicit RawEvent(uint32_t number = 1, uint32_t type = 1) : fEvent(type, number) {}
  RawEvent& Hit(int crate, int slot, int chan, uint32_t value)
  {
    EXPECT_TRUE(fEvent.AddHit(crate, slot, chan, value));
    return *this;
  }
  const TOxEvData& Load()
  {
    const std::vector<uint32_t> record = fEvent.GetRecord();
    EXPECT_EQ(fData.LoadEvent(record.data(), record.size()), 0) << fData.GetLoadError();
    return fData;
  }

private:
  TOxRawEvent fEvent;
  TOxEvData fData;
};

} // namespace RindleTest

#endif
