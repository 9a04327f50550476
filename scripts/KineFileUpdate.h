#ifndef Corvane_KineFileUpdate_h
#define Corvane_KineFileUpdate_h

/// An update of a ROOT file that never damages it: the file is copied byte
/// for byte to a temporary file of its own beside it (same directory, so the
/// final rename stays on one file system), the copy is opened for update,
/// and only when every write, the close and the sync of the copy succeeded
/// is the copy renamed over the file.  On any failure the failure is
/// reported naming the file, the file stays byte for byte as it was and the
/// copy is removed.  The copy keeps the file's permission bits; a symbolic
/// link is followed, so its target is the file updated.  Owns the copy and
/// its TFile until Commit.

#include <memory>
#include <string>

class TFile;

namespace KineCount {

class KineFileUpdate {
public:
  /// `name`: the file to update, as the messages name it.
  explicit KineFileUpdate(std::string name);
  ~KineFileUpdate(); ///< removes a copy not committed
  KineFileUpdate(const KineFileUpdate&) = delete;
  KineFileUpdate& operator=(const KineFileUpdate&) = delete;

  /// Copies the file and opens the copy with "UPDATE", an empty title and
  /// the compression given; false (reported) when either fails.
  bool Open(int compression);
  /// The copy being updated (null before Open or after a failure).
  TFile* File() const { return fFile.get(); }
  /// Closes the copy and puts it in place of the file; false (reported,
  /// the file untouched) on a write error, a failed sync or rename.
  bool Commit();
  /// The temporary copy's path (empty when there is none).
  const std::string& CopyName() const { return fCopy; }

private:
  bool Fail(const std::string& reason);
  void RemoveCopy();

  std::string fName;            // the file as given
  std::string fTarget;          // the file updated: the name with links resolved
  std::string fCopy;            // temporary copy beside fTarget; empty: none
  std::unique_ptr<TFile> fFile; // the copy, open for update
};

} // namespace KineCount

#endif
