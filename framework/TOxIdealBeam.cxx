/*
 * Sets the beam's energy, position and direction from the run database and publishes position and
 * energy as variables. The values are read into locals and taken over only after the checks, so a
 * failed read leaves the previous beam unchanged.
 */
#include "TOxIdealBeam.h"

#include "TOxVarList.h"

ClassImp(TOxIdealBeam);

TOxIdealBeam::TOxIdealBeam(const char* name, const char* description) : TOxBeam(name, description)
{
}

Int_t TOxIdealBeam::ReadRunDatabase(const TDatime& date)
{
  FILE* file = OpenRunDBFile(date);
  if (!file) {
    Error(Here("ReadRunDatabase"), "No run database (db_run.dat) for %s.", date.AsString());
    return kFileError;
  }
  Double_t energy = 0, x = 0, y = 0, dxdz = 0, dydz = 0;
  // clang-format off
  const DBRequest request[] = {
    {"energy", &energy, kDouble, 0, kFALSE, 0, "beam energy (GeV)"},
    {"x",      &x,      kDouble, 0, kTRUE,  0, "beam x at z = 0 (m)"},
    {"y",      &y,      kDouble, 0, kTRUE,  0, "beam y at z = 0 (m)"},
    {"dxdz",   &dxdz,   kDouble, 0, kTRUE,  0, "beam slope dx/dz"},
    {"dydz",   &dydz,   kDouble, 0, kTRUE,  0, "beam slope dy/dz"},
    {nullptr, nullptr}
  };
  // clang-format on
  const Int_t err = LoadDB(file, date, request, GetPrefix());
  // Closed before the result is tested, so the error return does not leave the file open.
  fclose(file);
  if (err != 0)
    return kInitError;
  // The negated comparison refuses NaN as well as zero and negative energies.
  if (!(energy > 0)) {
    Error(Here("ReadRunDatabase"), "Beam energy %senergy = %g in db_run.dat must be positive.",
          GetPrefix(), energy);
    return kInitError;
  }
  fEnergy = energy;
  // With a z component of 1 the slopes are the direction's x and y: dxdz = 0.001 shifts the beam
  // by 1 mm per metre.
  SetBeam(TVector3(x, y, 0), TVector3(dxdz, dydz, 1));
  return kOK;
}

Int_t TOxIdealBeam::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"x",      "Beam x at z = 0 (m)", "fPosition.fX"},
    {"y",      "Beam y at z = 0 (m)", "fPosition.fY"},
    {"energy", "Beam energy (GeV)",   "fEnergy"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}
