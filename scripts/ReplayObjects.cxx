/*
 * Turns the module bits of a replay mode into analysis objects and enters them in the global lists
 * gOxApps, gOxPhysics and gOxScalers. BuildReplayObjects tests the bits in a fixed order, with the
 * apparatuses and arms before the kinematics. The physics modules are given the names of other
 * objects as strings, so a name changed in one builder must be changed wherever it is repeated.
 * DeleteReplayObjects empties the first two lists but keeps the scaler groups, which is why adding
 * a group first looks for its name.
 */
#include "ReplayObjects.h"

#include "ReplaySetUp.h"

#include "CVNormAna.h"
#include "MWDC.h"
#include "TOxADCHelicity.h"
#include "TOxAnalyzer.h"
#include "TOxCherenkov.h"
#include "TOxCorvane.h"
#include "TOxDecData.h"
#include "TOxExtTarCor.h"
#include "TOxGlobals.h"
#include "TOxGoldenTrack.h"
#include "TOxIdealBeam.h"
#include "TOxOpticsAnalytical.h"
#include "TOxPrimaryKine.h"
#include "TOxQ7Helicity.h"
#include "TOxRasteredBeam.h"
#include "TOxReactionPoint.h"
#include "TOxScalerGroup.h"
#include "TOxSecondaryKine.h"
#include "TOxShower.h"
#include "TOxTriggerPlane.h"
#include "TOxUnRasteredBeam.h"
#include "TOxZPN.h"

#include "TError.h"
#include "TList.h"
#include "TString.h"

#include <cstdio>
#include <vector>

namespace ReplayKit {

namespace {

constexpr Double_t kProtonMass = 0.938272029; // GeV

void Announce(const char* message)
{
  std::printf("%s\n", message);
}

// The apparatus takes the detector; one it refuses stays ours to delete.
void AddDetectorTo(TOxApparatus& apparatus, TOxDetector* detector)
{
  if (apparatus.AddDetector(detector) != 0) {
    ::Error("replay", "Apparatus \"%s\" refused detector \"%s\".", apparatus.GetName(),
            detector->GetName());
    // Deleted only after the message, which still reads the detector's name.
    delete detector;
  }
}

// Scaler groups outlive the replay in gOxScalers: a group of a name that is
// listed already (from an earlier call) is not added a second time.
void AddScalerGroup(const char* name, TOxAnalyzer& analyzer)
{
  if (!gOxScalers->FindObject(name))
    gOxScalers->Add(new TOxScalerGroup(name));
  // Outside the condition, so scalers are enabled also when the group was listed by an earlier
  // call.
  analyzer.EnableScalers(kTRUE);
}

// The bits select the parts of "CV", which is itself created whenever this is called.
void BuildCorvane(Int_t modules)
{
  Announce("replay: Adding Corvane ...");
  auto* corvane = new TOxCorvane("CV", "Corvane");
  gOxApps->Add(corvane);
  // The golden track needs both bits: 0x80F has them and gets the module, 0xF lacks 0x800 and does
  // not.
  if ((modules & kRepKineL) && (modules & kRepMWDC)) {
    Announce("replay: Adding Corvane Golden Track ...");
    gOxPhysics->Add(new TOxGoldenTrack("CV.gold", "Golden (First) track for Corvane", "CV"));
  }
  if (modules & kRepTriggerPlane)
    AddDetectorTo(*corvane, new TOxTriggerPlane("tp", "Trigger Plane", corvane));
  if (modules & kRepMWDC)
    AddDetectorTo(*corvane, new Rindle::MWDC("mwdc", "MWDC", corvane));
  // The optics is mounted rather than added as a detector; its last argument is the name BuildArm
  // gives the beam.
  if (modules & kRepOptics)
    corvane->MountOptics(
      new TOxOpticsAnalytical("optics", "Corvane Optics Child Class", corvane, "B"));
}

// The name depends on the caller: "DL" for the left arm and for decoder data alone, "D" for the
// right arm.
void BuildDecoderData(const char* name)
{
  Announce("replay: Adding Decoder Data ...");
  gOxApps->Add(new TOxDecData(name, "Misc. Decoder Data"));
}

struct NameTitle {
  const char* name;
  const char* title;
};

// What differs between the left and the right ZPN arm as the replay builds
// them: names and titles.
struct ArmRecipe {
  const char* helicityMessage;
  // A vector because the arms differ in number: two entries on the left, one on the right.
  std::vector<NameTitle> adcHelicity;
  NameTitle q7Helicity;
  const char *unrastered, *rastered, *decData;
  const char* armMessage;
  NameTitle arm, preShower, shower, gold, reactionPoint, extTarCor;
  const char* scalers;
};

// Initialised by position, so the values must follow the member order of ArmRecipe; two swapped
// strings would still compile.
const ArmRecipe kLeftArm = {
  "replay: Adding L-arm Helicity",
  {{"adchel.L", "Beam helicity L-arm"}, {"adchel2.L", "Beam helicity-2 L-arm"}},
  {"q7hel.L", "Left arm Q7 helicity"},
  "urb",
  "rb",
  "DL",
  "replay: Adding ZPN-L ...",
  {"L", "Left ZPN"},
  {"prl1", "Pre-shower pion rej."},
  {"prl2", "Show pion rej."},
  {"L.gold", "Golden track for LZPN"},
  {"ReactPt_L", "Reaction vertex for Left"},
  {"ExTgtCor_L", "Corrected for extended target, ZPN-L"},
  "Left"};

const ArmRecipe kRightArm = {"replay: Adding R-arm Helicity",
                             {{"adchel.R", "Beam helicity R-arm"}},
                             {"q7hel.R", "Right arm Q7 helicity"},
                             "Rurb",
                             "Rrb",
                             "D",
                             "replay: Adding ZPN-R ...",
                             {"R", "Right ZPN"},
                             {"ps", "Pre-shower"},
                             {"sh", "Shower"},
                             {"R.gold", "Golden track for RZPN"},
                             {"ReactPt_R", "Reaction vertex for Right"},
                             {"ExTgtCor_R", "Corrected for extended target, ZPN-R"},
                             "Right"};

// Builds one arm from its recipe: the beam "B" with its helicity detectors, the two further beams,
// the decoder data, the arm with its three detectors, and last the physics modules that name the
// arm and the beam. The beam is called "B" for either recipe, so the modules here and in
// BuildKinematics can use that name as a constant.
void BuildArm(const ArmRecipe& r, TOxAnalyzer& analyzer)
{
  auto* beam = new TOxIdealBeam("B", "Idea Beam, for Test Only");
  gOxApps->Add(beam);
  Announce(r.helicityMessage);
  for (const NameTitle& h : r.adcHelicity)
    AddDetectorTo(*beam, new TOxADCHelicity(h.name, h.title));
  AddDetectorTo(*beam, new TOxQ7Helicity(r.q7Helicity.name, r.q7Helicity.title));
  Announce("replay: Adding UnRastered and Rastered Beam ...");
  gOxApps->Add(new TOxUnRasteredBeam(r.unrastered, "Unrastered beam", 0));
  gOxApps->Add(new TOxRasteredBeam(r.rastered, "Rastered Beam"));
  BuildDecoderData(r.decData);
  Announce(r.armMessage);
  auto* arm = new TOxZPN(r.arm.name, r.arm.title);
  gOxApps->Add(arm);
  AddDetectorTo(*arm, new TOxCherenkov("cer", "Gas Cherenkov counter"));
  AddDetectorTo(*arm, new TOxShower(r.preShower.name, r.preShower.title));
  AddDetectorTo(*arm, new TOxShower(r.shower.name, r.shower.title));
  Announce("replay: adding Physics modules ...");
  gOxPhysics->Add(new TOxGoldenTrack(r.gold.name, r.gold.title, r.arm.name));
  gOxPhysics->Add(
    new TOxReactionPoint(r.reactionPoint.name, r.reactionPoint.title, r.arm.name, "B"));
  // Takes the reaction point by name, "ReactPt_L" on the left, so that module is added before it.
  gOxPhysics->Add(
    new TOxExtTarCor(r.extTarCor.name, r.extTarCor.title, r.arm.name, r.reactionPoint.name));
  AddScalerGroup(r.scalers, analyzer);
}

const char* const kKineTitle = "kinematics of scattering of the primary (beam) particle";

// "ExTgtCor_L" and "ExTgtCor_R" repeat names from the arm recipes and must stay equal to them.
// Mode 0x808 gives "PriKine" alone, 0x80F also "SecKine", and 0x1010 gives "PriKine_r".
void BuildKinematics(Int_t modules)
{
  if (modules & kRepKineL) {
    gOxPhysics->Add(new TOxPrimaryKine("PriKine", kKineTitle, "ExTgtCor_L", "B", kProtonMass));
    // One of the three Corvane bits is enough. "SecKine" names "PriKine", so it is made only
    // inside this branch and after it.
    if (modules & kRepCorvane)
      gOxPhysics->Add(new TOxSecondaryKine("SecKine", kKineTitle, "CV", "PriKine", kProtonMass));
  }
  if (modules & kRepKineR)
    gOxPhysics->Add(new TOxPrimaryKine("PriKine_r", kKineTitle, "ExTgtCor_R", "B", kProtonMass));
}

// Shares the scaler group "Left" with the left arm; the name check in AddScalerGroup keeps it from
// being listed twice.
CVNormAna* BuildNormalisation(Int_t runnumber, TOxAnalyzer& analyzer)
{
  AddScalerGroup("Left", analyzer);
  auto* norm = new CVNormAna("N", "Normalization Analysis",
                             TString::Format(DEADTIMELOGFILE_FORMAT, runnumber), 8);
  norm->Prepare();
  // Static, so the array stays valid after this function returns; SetIntList receives only its
  // address.
  static const Int_t checkpoints[] = {4, 450, 2000, 4000, 8000};
  norm->SetIntList(checkpoints);
  gOxPhysics->Add(norm);
  return norm;
}

} // namespace

// For 0x80F the low three bits build "CV" with its parts, 0x8 the left arm and 0x800 the
// kinematics. For 0x0 nothing is built and normAna stays null.
ReplayObjects BuildReplayObjects(Int_t modules, Int_t runnumber, TOxAnalyzer& analyzer)
{
  ReplayObjects built;
  if (modules & kRepCorvane)
    BuildCorvane(modules);
  if (modules & kRepDecData)
    BuildDecoderData("DL");
  if (modules & kRepLeftArm)
    BuildArm(kLeftArm, analyzer);
  if (modules & kRepRightArm)
    BuildArm(kRightArm, analyzer);
  BuildKinematics(modules);
  if (modules & kRepDeadtime)
    built.normAna = BuildNormalisation(runnumber, analyzer);
  return built;
}

// Pointers to these objects, such as ReplayObjects::normAna, must not be used after this call.
void DeleteReplayObjects()
{
  gOxApps->Delete("");
  gOxPhysics->Delete("");
}

} // namespace ReplayKit
