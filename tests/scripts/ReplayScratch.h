#ifndef Corvane_tests_ReplayScratch_h
#define Corvane_tests_ReplayScratch_h

/// A scratch working directory for replay tests: the process works inside
/// it while the object lives (the replay's names are relative to the
/// working directory), with the shipped output- and cut-definition files,
/// small raw-data segments, scripted console answers and the standard
/// output of a call captured.

#include "RawDataPaths.h"
#include "ReplayConsole.h"

#include "TOxRawWriter.h"

#include "TFile.h"
#include "TTree.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

class ReplayScratch {
public:
  explicit ReplayScratch(const std::string& tag = "replay")
    : fDir(tag), fPrevious(std::filesystem::current_path())
  {
    std::filesystem::current_path(fDir.Path());
    for (const auto& entry : std::filesystem::directory_iterator(CORVANE_SCRIPTS_DIR)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".odef" || ext == ".cdef")
        std::filesystem::copy_file(entry.path(), fDir / entry.path().filename().string());
    }
    ReplayKit::SetRawDataPaths(".");
  }
  ~ReplayScratch()
  {
    ReplayKit::SetConsoleInput(nullptr);
    if (fInput)
      std::fclose(fInput);
    ReplayKit::SetRawDataPaths(nullptr);
    std::filesystem::current_path(fPrevious);
  }
  ReplayScratch(const ReplayScratch&) = delete;
  ReplayScratch& operator=(const ReplayScratch&) = delete;

  const TempDir& Dir() const { return fDir; }
  std::string operator/(const std::string& name) const { return fDir / name; }

  /// A raw-data segment with a run-start record and `events` physics events
  /// without data, numbered from `first`.
  std::string WriteSegment(const std::string& dir, int run, int segment, int events,
                           int first = 1) const
  {
    std::filesystem::create_directories(fDir / dir);
    const std::string name =
      TString::Format("%s/r58213_%d.dat.%d", dir.c_str(), run, segment).Data();
    TOxRawWriter writer;
    EXPECT_TRUE(writer.Open((fDir / name).c_str()));
    writer.WriteRunStart(run, 1710504000);
    TOxRawEvent event;
    for (int i = 0; i < events; ++i) {
      event.Reset(1, first + i);
      event.AddCrate(1);
      writer.WriteEvent(event);
    }
    EXPECT_TRUE(writer.Close());
    return name;
  }

  /// A ROOT file with a tree "T" of `entries` entries.
  void WriteRootFile(const std::string& name, int entries) const
  {
    std::filesystem::create_directories(std::filesystem::path(fDir / name).parent_path());
    TFile file((fDir / name).c_str(), "RECREATE");
    TTree tree("T", "T");
    double x = 0;
    tree.Branch("x", &x, "x/D");
    for (int i = 0; i < entries; ++i)
      tree.Fill();
    tree.Write();
    tree.SetDirectory(nullptr);
    file.Close();
  }

  /// The console answers of the next call (lines separated by "\n").
  void Answers(const std::string& text)
  {
    ReplayKit::SetConsoleInput(nullptr);
    if (fInput)
      std::fclose(fInput);
    fText = text;
    fInput = fmemopen(fText.data(), fText.size(), "r");
    if (text.empty()) // fmemopen refuses an empty buffer: an input at its end
      fInput = std::fopen("/dev/null", "r");
    ReplayKit::SetConsoleInput(fInput);
  }

  /// What the call printed on standard output.
  static std::string Output(const std::function<void()>& call)
  {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  /// Entries of tree "T" of a file of the scratch directory, -1 without one.
  long long TreeEntries(const std::string& name) const
  {
    std::unique_ptr<TFile> file(TFile::Open((fDir / name).c_str()));
    if (!file || file->IsZombie())
      return -1;
    auto* tree = file->Get<TTree>("T");
    return tree ? tree->GetEntries() : -1;
  }

private:
  TempDir fDir;
  std::filesystem::path fPrevious;
  std::string fText;
  std::FILE* fInput = nullptr;
};

#endif
