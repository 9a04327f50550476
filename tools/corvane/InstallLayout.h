#ifndef Corvane_InstallLayout_h
#define Corvane_InstallLayout_h

/// Where the programs find our libraries, the headers the dictionaries
/// parse and the shared files (definition files, the sample database): the
/// build tree's own places for a program run from the build tree, else those
/// of the install prefix, found from the program's own place (<prefix>/bin).
/// An installed program never takes them from the build or source tree.

#include <string>

namespace InstallLayout {

/// The running program is one of the build tree's bin directory (false
/// when the build tree is gone; true when the program's own place is
/// unknown, since the build tree's places are then the only ones known).
bool InBuildTree();

/// The directory of the libraries, their dictionaries and rootmaps.
std::string LibDir();

/// The ':'-separated directories of the headers the dictionaries parse.
std::string IncludeDirs();

/// A shared file or directory: `buildTreePath` for a program of the build
/// tree, else `<prefix>/share/corvane/installedName`.
std::string DataPath(const std::string& buildTreePath, const std::string& installedName);

/// For a program linked with the dictionaries, which register their
/// headers as it starts: an installed program runs itself again with its
/// header directories at the front of ROOT_INCLUDE_PATH (where the
/// interpreter looks first), unless they are there already.  Returns only
/// when nothing is to be done, or when the new start failed (with a
/// message on standard error).
void PutHeadersFirst(char** argv);

} // namespace InstallLayout

#endif
