/*
 * Flattens each generated reaction and its tracks into plain numbers and stores them as ROOT tree
 * entries. Open binds the branches to the members of fEvent, so callers write an event into
 * Event() and Fill then copies whatever stands there into the tree. Nothing is reset between
 * entries, so ClearTracks has to run before the tracks of the next event are added. Open must
 * succeed before Fill is called, and Close ends the life of the file and both trees.
 */
#include "TruthWriter.h"

#include "TError.h"
#include "TFile.h"
#include "TNamed.h"
#include "TTree.h"

namespace Evgen {

// Replaces the kinematic values but leaves evnum, reaction, ngen, accidental and ctime, which have
// to be set through Event().
void EventTruth::SetReaction(const ReactionEvent& ev)
{
  beam_E = ev.beam.E();
  beam_px = ev.beam.Px();
  beam_py = ev.beam.Py();
  beam_pz = ev.beam.Pz();
  vx = ev.vertex.X();
  vy = ev.vertex.Y();
  vz = ev.vertex.Z();
  e_E = ev.electron.E();
  e_px = ev.electron.Px();
  e_py = ev.electron.Py();
  e_pz = ev.electron.Pz();
  p_E = ev.proton.E();
  p_px = ev.proton.Px();
  p_py = ev.proton.Py();
  p_pz = ev.proton.Pz();
  x_E = ev.missing.E();
  x_px = ev.missing.Px();
  x_py = ev.missing.Py();
  x_pz = ev.missing.Pz();
  x_m = ev.missing.M();
  W = ev.W;
  Q2 = ev.Q2;
}

// Empties the vectors but keeps the vector objects themselves, because the branches hold their
// addresses.
void EventTruth::ClearTracks()
{
  for (auto* v : {&trk_vx, &trk_vy, &trk_vz, &trk_px, &trk_py, &trk_pz, &trk_p, &trk_dp, &trk_tg_x,
                  &trk_tg_y, &trk_tg_th, &trk_tg_ph, &trk_x, &trk_y, &trk_th, &trk_ph, &trk_pathl})
    v->clear();
}

// Adds one element to each track vector, so that an index means the same track in all of them. ev
// is the reaction this track belongs to and need not be the one given to SetReaction.
void EventTruth::AddTrack(const ReactionEvent& ev, const TrackAtDetector& t)
{
  trk_vx.push_back(ev.vertex.X());
  trk_vy.push_back(ev.vertex.Y());
  trk_vz.push_back(ev.vertex.Z());
  trk_px.push_back(ev.proton.Px());
  trk_py.push_back(ev.proton.Py());
  trk_pz.push_back(ev.proton.Pz());
  trk_p.push_back(ev.proton.P());
  trk_dp.push_back(t.dp);
  trk_tg_x.push_back(t.tgX);
  trk_tg_y.push_back(t.tgY);
  trk_tg_th.push_back(t.tgTheta);
  trk_tg_ph.push_back(t.tgPhi);
  trk_x.push_back(t.x);
  trk_y.push_back(t.y);
  trk_th.push_back(t.theta);
  trk_ph.push_back(t.phi);
  trk_pathl.push_back(t.pathLength);
}

// Defined here because deleting the TFile held by the unique_ptr needs the full class, which the
// header only forward-declares.
TruthWriter::TruthWriter() = default;
TruthWriter::~TruthWriter() = default;

bool TruthWriter::Open(const std::string& path, bool keepOutside)
{
  fFile.reset(TFile::Open(path.c_str(), "RECREATE"));
  // TFile::Open can return null or a zombie object. Dropping the zombie leaves fFile null, which
  // AddNote and Close take to mean that there is no file.
  if (!fFile || fFile->IsZombie()) {
    ::Error("TruthWriter::Open", "Cannot create truth file %s.", path.c_str());
    fFile.reset();
    return false;
  }
  // A new tree attaches to the current directory, here the file just opened, and is deleted with
  // it.
  fTree = new TTree("truth", "Corvane event generator truth, one entry per raw event");
  EventTruth& e = fEvent;
  fTree->Branch("evnum", &e.evnum, "evnum/I");
  fTree->Branch("reaction", &e.reaction, "reaction/I");
  fTree->Branch("ngen", &e.ngen, "ngen/I");
  fTree->Branch("accidental", &e.accidental, "accidental/I");
  fTree->Branch("ctime", &e.ctime, "ctime/D");
  const std::pair<const char*, double*> scalars[] = {{"beam_E", &e.beam_E},
                                                     {"beam_px", &e.beam_px},
                                                     {"beam_py", &e.beam_py},
                                                     {"beam_pz", &e.beam_pz},
                                                     {"vx", &e.vx},
                                                     {"vy", &e.vy},
                                                     {"vz", &e.vz},
                                                     {"e_E", &e.e_E},
                                                     {"e_px", &e.e_px},
                                                     {"e_py", &e.e_py},
                                                     {"e_pz", &e.e_pz},
                                                     {"p_E", &e.p_E},
                                                     {"p_px", &e.p_px},
                                                     {"p_py", &e.p_py},
                                                     {"p_pz", &e.p_pz},
                                                     {"x_E", &e.x_E},
                                                     {"x_px", &e.x_px},
                                                     {"x_py", &e.x_py},
                                                     {"x_pz", &e.x_pz},
                                                     {"x_m", &e.x_m},
                                                     {"W", &e.W},
                                                     {"Q2", &e.Q2}};
  // The suffix gives ROOT the leaf type: "vx" becomes "vx/D", a double.
  for (const auto& s : scalars)
    fTree->Branch(s.first, s.second, (std::string(s.first) + "/D").c_str());
  const std::pair<const char*, std::vector<double>*> tracks[] = {
    {"trk_vx", &e.trk_vx},     {"trk_vy", &e.trk_vy},       {"trk_vz", &e.trk_vz},
    {"trk_px", &e.trk_px},     {"trk_py", &e.trk_py},       {"trk_pz", &e.trk_pz},
    {"trk_p", &e.trk_p},       {"trk_dp", &e.trk_dp},       {"trk_tg_x", &e.trk_tg_x},
    {"trk_tg_y", &e.trk_tg_y}, {"trk_tg_th", &e.trk_tg_th}, {"trk_tg_ph", &e.trk_tg_ph},
    {"trk_x", &e.trk_x},       {"trk_y", &e.trk_y},         {"trk_th", &e.trk_th},
    {"trk_ph", &e.trk_ph},     {"trk_pathl", &e.trk_pathl}};
  for (const auto& t : tracks)
    fTree->Branch(t.first, t.second);
  if (keepOutside) {
    fOutside = new TTree("outside", "reactions whose proton missed the Corvane acceptance");
    fOutside->Branch("evnum", &fOutEvnum, "evnum/I");
    fOutside->Branch("status", &fOutStatus, "status/I");
    fOutside->Branch("vertex", fOutV, "vertex[3]/D");
    fOutside->Branch("p", fOutP, "p[3]/D");
  }
  return true;
}

void TruthWriter::Fill()
{
  fTree->Fill();
}

void TruthWriter::FillOutside(int evnum, const ReactionEvent& ev, ETransport status)
{
  if (!fOutside)
    return;
  fOutEvnum = evnum;
  fOutStatus = int(status);
  ev.vertex.GetXYZ(fOutV);
  ev.proton.Vect().GetXYZ(fOutP);
  fOutside->Fill();
}

void TruthWriter::AddNote(const char* name, const std::string& text)
{
  if (!fFile)
    return;
  // The text becomes the object's title. WriteObject streams it at once, so a local object is
  // enough.
  TNamed note(name, text.c_str());
  fFile->WriteObject(&note, name);
}

bool TruthWriter::Close()
{
  if (!fFile)
    return false;
  // TTree::Write goes to the current directory, which other code may have changed since Open.
  fFile->cd();
  fTree->Write();
  if (fOutside)
    fOutside->Write();
  fFile->Close();
  // Closing still writes to the file, so the error bit is read after it, and before the reset
  // destroys the object.
  const bool ok = !fFile->TestBit(TFile::kWriteError);
  if (!ok)
    ::Error("TruthWriter::Close", "Error writing the truth file %s.", fFile->GetName());
  fFile.reset();
  // The closed file has already deleted its trees, so these pointers would dangle.
  fTree = fOutside = nullptr;
  return ok;
}

} // namespace Evgen
