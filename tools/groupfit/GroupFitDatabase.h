#ifndef GroupFit_GroupFitDatabase_h
#define GroupFit_GroupFitDatabase_h

/// Writes the database of a group-fit chamber that reads the generated
/// tree-search chamber's raw data: the same crates, slots and channels, the
/// same geometry, and TDC offsets chosen so that every hit decodes to the
/// drift time the generator simulated; plus the two-dimensional drift table
/// of the generator's drift model.  Used by corvane-groupfit-db and by the
/// test that keeps db/sample in step with the tree-search chamber's database.

#include <string>

namespace GroupFit {

struct DatabaseOptions {
  std::string sourceDir;                                    // directory of db_CV.mwdc.dat
  std::string prefix = "GF.mwdc.";                          // the group-fit chamber's prefix
  std::string tableName = "db/sample/groupfit_drift2d.dat"; // named by the x planes
};

/// The database text (for db_<prefix without final point>.dat); empty after
/// an error reported with the file at fault.
std::string MakeDatabase(const DatabaseOptions& options);
/// The two-dimensional drift table of constant drift velocity (m/ns) on a
/// square grid from 0 to extent (m) in steps of step (m).
std::string MakeDriftTable(double velocity, double extent, double step);

} // namespace GroupFit

#endif
