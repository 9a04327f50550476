#ifndef Corvane_tests_HandMadeReplay_h
#define Corvane_tests_HandMadeReplay_h

/// Hand-made physics replays for the kinecount tests: tree "T" with the
/// variables kinecount reads, laid out as the framework's output writes
/// them (an array variable X is the count "Ndata.X" and "X[Ndata.X]/D").

#include "TFile.h"
#include "TH1.h"
#include "TTree.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

struct HandEntry {
  double t7 = 830, t6 = 830; // TDC values: ct7 = (t7 - 770) / 2 = 30, in the signal window
  double evtypebits = 0x20;
  double nL = 1, nCV = 1;
  double pLx = 0.2164, pLy = 0, pLz = 0.9763;     // left arm (electron, 1 GeV at 12.5 deg)
  double pBx = -0.2108, pBy = 0.015, pBz = 0.213; // Corvane arm (proton near q)
  double x = 0, y = 0, th = 0, ph = 0.01;         // inside the acceptance band
  int nvalues = 1;                                // values of every array variable in this entry
  double pL() const { return std::sqrt(pLx * pLx + pLy * pLy + pLz * pLz); }
  double pB() const { return std::sqrt(pBx * pBx + pBy * pBy + pBz * pBz); }
};

/// Writes the entries into tree "T" of a new file; `skip` names a variable
/// left out of the tree.
inline void WriteHandMadeReplay(const std::string& path, const std::vector<HandEntry>& entries,
                                const std::string& skip = "")
{
  TFile file(path.c_str(), "RECREATE");
  TTree tree("T", "hand-made replay");
  const std::vector<std::string> arrays = {"DL.t7",   "DL.t6",   "L.tr.p",   "L.tr.px",  "L.tr.py",
                                           "L.tr.pz", "CV.tr.p", "CV.tr.px", "CV.tr.py", "CV.tr.pz",
                                           "CV.tr.x", "CV.tr.y", "CV.tr.th", "CV.tr.ph"};
  const std::vector<std::string> singles = {"DL.evtypebits", "L.tr.n", "CV.tr.n"};
  std::map<std::string, int> counts;
  std::map<std::string, std::vector<double>> values;
  std::map<std::string, double> single;
  constexpr int kMaxValues = 1000;
  for (const std::string& name : arrays) {
    if (name == skip)
      continue;
    values[name].resize(kMaxValues);
    tree.Branch(("Ndata." + name).c_str(), &counts[name], ("Ndata." + name + "/I").c_str());
    tree.Branch(name.c_str(), values[name].data(), (name + "[Ndata." + name + "]/D").c_str());
  }
  for (const std::string& name : singles) {
    if (name == skip)
      continue;
    tree.Branch(name.c_str(), &single[name], (name + "/D").c_str());
  }
  for (const HandEntry& e : entries) {
    const std::map<std::string, double> first = {
      {"DL.t7", e.t7},     {"DL.t6", e.t6},     {"L.tr.p", e.pL()},  {"L.tr.px", e.pLx},
      {"L.tr.py", e.pLy},  {"L.tr.pz", e.pLz},  {"CV.tr.p", e.pB()}, {"CV.tr.px", e.pBx},
      {"CV.tr.py", e.pBy}, {"CV.tr.pz", e.pBz}, {"CV.tr.x", e.x},    {"CV.tr.y", e.y},
      {"CV.tr.th", e.th},  {"CV.tr.ph", e.ph}};
    for (auto& [name, buffer] : values) {
      counts[name] = e.nvalues;
      for (int i = 0; i < e.nvalues; ++i)
        buffer[i] = i == 0 ? first.at(name) : 1000 + i; // later values are never used
    }
    single["DL.evtypebits"] = e.evtypebits;
    single["L.tr.n"] = e.nL;
    single["CV.tr.n"] = e.nCV;
    tree.Fill();
  }
  file.cd();
  tree.Write();
  tree.SetDirectory(nullptr);
  file.Close();
}

#endif
