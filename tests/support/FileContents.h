#ifndef Ox_tests_FileContents_h
#define Ox_tests_FileContents_h

/// What a test needs to know of a file it did not write itself: its bytes,
/// and the entries of its tree "T" (-1 when the file or the tree cannot be
/// read).

#include "TFile.h"
#include "TTree.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

inline std::string FileText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Long64_t TreeEntries(const std::string& path)
{
  std::unique_ptr<TFile> file(TFile::Open(path.c_str()));
  if (!file || file->IsZombie())
    return -1;
  auto* tree = file->Get<TTree>("T");
  return tree ? tree->GetEntries() : -1;
}

#endif
