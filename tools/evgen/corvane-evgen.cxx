/// corvane-evgen: writes a simulated Corvane run (raw-data segments, the
/// database directory and the truth file); see tools/evgen/README.md.

#include "EventGenerator.h"
#include "InstallLayout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using Evgen::GeneratorConfig;

namespace {

// The caller picks the stream: standard output for a requested help text, standard error after a
// bad command line. The defaults quoted here are plain text and must be kept in step with the
// configuration structs, such as 0.5 for darkPerPlane.
void Usage(std::ostream& out)
{
  out
    << "usage: corvane-evgen [options]\n"
       "  --run N            run number (default 1)\n"
       "  --events N         number of events (default 1000)\n"
       "  --out DIR          output directory (default .)\n"
       "  --segment N        events per raw-data segment (default 50000)\n"
       "  --seed N           random seed (default 1)\n"
       "  --reaction R       pi0 (default) or elastic\n"
       "  --db DIR           source database (default the sample set db/sample; installed:\n"
       "                     <prefix>/share/corvane/db/sample)\n"
       "  --date T           run date, UNIX time (default 1710504000)\n"
       "  --keep-outside     store the reactions outside the acceptance (tree \"outside\")\n"
       "physics replay (left arm, decoder data, beam line, scalers):\n"
       "  --dead-time X      chance that a trigger finds the acquisition busy (0.1)\n"
       "  --trigger-rate X   raw coincidence triggers per second (5000)\n"
       "  --scaler-interval N events between scaler reads (1000; one more at the end)\n"
       "  --wire-inefficiency X chance that a left-arm chamber wire misses the electron (0.01)\n"
       "  --dead-wire P:W    a dead wire of left-arm plane P (u1 v1 u2 v2); the first one\n"
       "                     given replaces the default u1:57 v1:140 u2:201 v2:300 (repeatable)\n"
       "  --no-dead-wires    no dead wires\n"
       "  --left-cluster N   wires the electron fires per left-arm plane, around the crossed one (1)\n"
       "  --decdata          also write the words of CVDecData's built-in channel map\n"
       "  --right-chamber    also write the right arm's chamber wires (clusters of 5 in wires 160..207)\n"
       "  --right-wire-inefficiency X chance that a right-arm cluster wire gives no hit (0.03)\n"
       "  --right-dead-wire P:W a dead wire of right-arm plane P; the first one given replaces\n"
       "                     the default u1:180 v1:172 u2:191 v2:185 (repeatable)\n"
       "noise and background, each off unless given; =X sets its rate:\n"
       "  --random-hits[=X]  mean random hits per plane (1)\n"
       "  --crosstalk[=X]    neighbour-wire hit per track hit (0.05)\n"
       "  --afterpulses[=X]  later same-wire hit per track hit (0.05)\n"
       "  --out-of-window[=X] mean hits per plane outside the drift window (0.5)\n"
       "  --inefficient[=X]  chance that a plane misses a track (0.05)\n"
       "  --dead-plane NAME  a plane without hits (repeatable)\n"
       "  --ref-missing[=X]  chance per event that a reference channel has no hit (0.02)\n"
       "  --ref-repeated[=X] chance per event that it has 2 or 3 hits (0.02)\n"
       "  --hit-limit[=X]    chance per event that a plane exceeds its hit limit (0.01)\n"
       "  --multi-track[=X]  chance per event of a second track (0.05)\n"
       "  --accidentals[=X]  share of accidental coincidences (0.1)\n"
       "  --dead-block L:N   calorimeter block N (from 1) of layer L (ps, sh) reads its pedestal only (repeatable)\n"
       "  --hot-block L:N    that block fires with a random amplitude every event (repeatable)\n"
       "  --calo-pion[=X]    chance per event of a pion through the calorimeter (0.1)\n"
       "  --tp-dark[=X]      mean dark pulses per trigger-plane plane and event (0.5)\n"
       "  --tp-ref-missing[=X] chance per event that a trigger-plane reference hit is missing (0.02)\n"
       "  --tp-dead-pmt P:B:S trigger-plane photomultiplier without signals (plane de/e, bar, side l/r)\n"
       "  --all-noise        every source above except dead planes and dead or hot blocks\n";
}

// Accepts the text only if strtol consumed all of it: "12" passes, while "12x" and an empty string
// fail. value is overwritten even on failure, so callers must look at the result.
bool ToLong(const std::string& text, long& value)
{
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0';
}

// Works like ToLong but also refuses negative numbers. A NaN fails too, because its comparison
// with 0 is false.
bool ToDouble(const std::string& text, double& value)
{
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && value >= 0;
}

// "PLANE:BAR:SIDE" with plane de or e, bar from 0, side l or r.
bool DeadPMT(const std::string& value, Evgen::TriggerPlaneNoise& n)
{
  // Two letters at most plus the terminating zero, matching the width in %2[de].
  char plane[3] = {0, 0, 0}, side = 0;
  int bar = -1, used = 0;
  // %n does not count as a conversion, so a full match returns 3. It stores the characters read,
  // which exposes trailing text: "e:3:r" gives used = 5 for size 5, but "e:3:rx" gives 5 for size
  // 6. The scan set also lets "ed" or "dd" through, hence the comparison with the two real names.
  if (std::sscanf(value.c_str(), "%2[de]:%d:%c%n", plane, &bar, &side, &used) != 3 ||
      used != int(value.size()) || bar < 0 || (side != 'l' && side != 'r') ||
      (std::string(plane) != "de" && std::string(plane) != "e"))
    return false;
  // The noise settings change only once the whole value has been checked. There is one slot, so a
  // repeated option replaces the earlier photomultiplier.
  n.deadPMT = true;
  n.deadPlane = std::string(plane) == "de" ? 0 : 1;
  n.deadBar = bar;
  n.deadSide = side == 'l' ? 0 : 1;
  return true;
}

// Sets switches only and leaves the rates alone, so "--tp-dark=2 --all-noise" keeps the rate 2 in
// either order.
void AllNoise(GeneratorConfig& c)
{
  auto& n = c.chamberNoise;
  n.randomHits = n.crosstalk = n.afterpulses = n.outOfWindow = n.inefficient = true;
  n.refMissing = n.refRepeated = n.hitLimit = true;
  c.multiTrack = c.accidentals = true;
  c.calorimeterNoise.pion = true;
  c.triggerPlaneNoise.darkHits = c.triggerPlaneNoise.refMissing = true;
}

// A switch "--name" or "--name=X": sets the flag and, with X, the rate.
bool NoiseSwitch(const std::string& name, const std::string& value, bool hasValue,
                 GeneratorConfig& c, bool& known)
{
  auto& n = c.chamberNoise;
  // Each row ties an option name to the flag it turns on and the rate it may change. A new switch
  // needs a row here and a line in the usage text.
  const std::pair<const char*, std::pair<bool*, double*>> table[] = {
    {"random-hits", {&n.randomHits, &n.randomPerPlane}},
    {"crosstalk", {&n.crosstalk, &n.crosstalkProb}},
    {"afterpulses", {&n.afterpulses, &n.afterpulseProb}},
    {"out-of-window", {&n.outOfWindow, &n.outOfWindowPerPlane}},
    {"inefficient", {&n.inefficient, &n.inefficiency}},
    {"ref-missing", {&n.refMissing, &n.refMissingProb}},
    {"ref-repeated", {&n.refRepeated, &n.refRepeatedProb}},
    {"hit-limit", {&n.hitLimit, &n.hitLimitProb}},
    {"multi-track", {&c.multiTrack, &c.multiTrackProb}},
    {"accidentals", {&c.accidentals, &c.accidentalFraction}},
    {"calo-pion", {&c.calorimeterNoise.pion, &c.calorimeterNoise.pionProb}},
    {"tp-dark", {&c.triggerPlaneNoise.darkHits, &c.triggerPlaneNoise.darkPerPlane}},
    {"tp-ref-missing", {&c.triggerPlaneNoise.refMissing, &c.triggerPlaneNoise.refMissingProb}}};
  for (const auto& row : table)
    if (name == row.first) {
      // Set before the value is checked, so that a bad rate is reported as a bad value and not as
      // an unknown option.
      known = true;
      *row.second.first = true;
      // Without "=X" the configured rate stays. With it the text must be a number, so
      // "--crosstalk=" is an error.
      return !hasValue || ToDouble(value, *row.second.second);
    }
  // True only means that no value was bad; the caller detects the unknown name through known.
  known = false;
  return true;
}

// A dead wire "PLANE:WIRE"; the first one given replaces the defaults.
bool DeadWire(const std::string& value, std::vector<std::string>& wires, bool& replaced)
{
  // Only the first call clears the list, so later wires add up. replaced belongs to the caller and
  // must outlive the call.
  if (!replaced)
    wires.clear();
  replaced = true;
  int plane = 0, wire = 0;
  wires.push_back(value);
  // The parsed numbers are dropped; the call only checks the form, and the list keeps the text.
  return Evgen::PhysicsReplayWords::ParseWire(value, plane, wire);
}

// Options that take a value, in "--name VALUE" or "--name=VALUE" form.
bool ValueOption(const std::string& name, const std::string& value, GeneratorConfig& c, bool& known)
{
  // known starts as true and is taken back at the end if no name matched. Many branches store the
  // value before checking it, so after a false result the configuration must not be used.
  long v = 0;
  known = true;
  if (name == "out") {
    c.outdir = value;
    return !value.empty();
  }
  if (name == "db") {
    c.sourceDB = value;
    return !value.empty();
  }
  if (name == "reaction")
    return Evgen::ReactionFromName(value, c.reaction.type);
  if (name == "dead-plane") {
    c.chamberNoise.deadPlanes.push_back(value);
    return true;
  }
  if (name == "dead-block") {
    c.calorimeterNoise.deadBlocks.push_back(value);
    return true;
  }
  if (name == "hot-block") {
    c.calorimeterNoise.hotBlocks.push_back(value);
    return true;
  }
  if (name == "tp-dead-pmt")
    return DeadPMT(value, c.triggerPlaneNoise);
  if (name == "dead-wire") {
    // Static, so that it survives from one option to the next. The right arm has its own flag
    // below, and replacing one arm's defaults leaves the other's in place.
    static bool replaced = false;
    return DeadWire(value, c.physics.deadWires, replaced);
  }
  if (name == "right-dead-wire") {
    static bool replaced = false;
    return DeadWire(value, c.rightChamber.deadWires, replaced);
  }
  if (name == "right-wire-inefficiency")
    return ToDouble(value, c.rightChamber.wireInefficiency) && c.rightChamber.wireInefficiency <= 1;
  // Strictly below 1, since at 1 every trigger would find the acquisition busy.
  if (name == "dead-time")
    return ToDouble(value, c.physics.deadTime) && c.physics.deadTime < 1;
  if (name == "trigger-rate")
    return ToDouble(value, c.physics.triggerRate) && c.physics.triggerRate > 0;
  if (name == "wire-inefficiency")
    return ToDouble(value, c.physics.wireInefficiency) && c.physics.wireInefficiency <= 1;
  // The remaining options are all integers, so the text is converted once here and each branch
  // returns isLong, with a range test where one applies.
  const bool isLong = ToLong(value, v);
  if (name == "run") {
    c.run = int(v);
    return isLong;
  }
  if (name == "events") {
    c.nevents = v;
    return isLong;
  }
  if (name == "segment") {
    c.segmentEvents = v;
    return isLong;
  }
  // The sign is tested because the cast to unsigned would turn -1 into a large seed.
  if (name == "seed") {
    c.seed = unsigned(v);
    return isLong && v >= 0;
  }
  if (name == "date") {
    c.runDate = uint32_t(v);
    return isLong && v >= 0;
  }
  // Accepts 1 to 367 wires.
  if (name == "left-cluster") {
    c.physics.clusterWires = int(v);
    return isLong && v >= 1 && v < 368;
  }
  if (name == "scaler-interval") {
    c.physics.scalerInterval = v;
    return isLong && v >= 1;
  }
  known = false;
  return true;
}

// Tells the parser which options may take the next word as their value. The names must match those
// handled in ValueOption: one missing here would go to NoiseSwitch and be reported as unknown.
bool IsValueOption(const std::string& name)
{
  for (const char* n : {"out",
                        "db",
                        "reaction",
                        "dead-plane",
                        "dead-block",
                        "hot-block",
                        "tp-dead-pmt",
                        "run",
                        "events",
                        "segment",
                        "seed",
                        "date",
                        "dead-wire",
                        "dead-time",
                        "trigger-rate",
                        "wire-inefficiency",
                        "scaler-interval",
                        "left-cluster",
                        "right-dead-wire",
                        "right-wire-inefficiency"})
    if (name == n)
      return true;
  return false;
}

// Works through the arguments from left to right, so a later single-valued option overrides an
// earlier one. It stops at the first error and leaves c partly filled.
bool ParseArguments(int argc, char** argv, GeneratorConfig& c)
{
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      std::cerr << "corvane-evgen: unexpected argument \"" << arg << "\"\n";
      return false;
    }
    arg = arg.substr(2);
    // Splits at the first "=" only, so "--out=a=b" gives the name "out" and the value "a=b".
    // Without one, eq is npos and substr takes the whole argument as the name.
    const auto eq = arg.find('=');
    std::string name = arg.substr(0, eq), value;
    bool hasValue = eq != std::string::npos;
    if (hasValue)
      value = arg.substr(eq + 1);
    else if (IsValueOption(name) && i + 1 < argc) {
      // The increment consumes the next word, so the loop does not see it as an option. Noise
      // switches never get here and take a rate only in the "=X" form.
      value = argv[++i];
      hasValue = true;
    }
    bool known = false, ok = true;
    if (name == "all-noise") {
      AllNoise(c);
      known = true;
    } else if (name == "keep-outside") {
      c.keepOutside = known = true;
    } else if (name == "decdata") {
      c.decoderData.enabled = known = true;
    } else if (name == "right-chamber") {
      c.rightChamber.enabled = known = true;
    } else if (name == "no-dead-wires") {
      // Order matters: a --dead-wire given after this option still adds its wire, while one given
      // before it is cleared. The right arm's list is not touched.
      c.physics.deadWires.clear();
      known = true;
    } else if (IsValueOption(name)) {
      ok = hasValue && ValueOption(name, value, c, known);
    } else {
      ok = NoiseSwitch(name, value, hasValue, c, known);
    }
    if (!known || !ok) {
      std::cerr << "corvane-evgen: " << (known ? "bad value for" : "unknown option") << " --"
                << name << "\n";
      return false;
    }
  }
  return true;
}

} // namespace

// Exit status 0 means success, 1 a failed initialisation or run, and 2 a bad command line.
int main(int argc, char** argv)
{
  GeneratorConfig config;
  // Done before the options are read, so that a --db value replaces the result and is kept as
  // typed.
  config.sourceDB = InstallLayout::DataPath(config.sourceDB, "db/sample");
  // Help is looked for first, so it works even next to arguments that the parser would refuse.
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(std::cout);
      return 0;
    }
  if (!ParseArguments(argc, argv, config)) {
    Usage(std::cerr);
    return 2;
  }
  Evgen::EventGenerator generator(config);
  if (!generator.Init())
    return 1;
  const bool ok = generator.Run();
  // The summary is printed after a failed run as well; only the exit status tells the two apart.
  generator.PrintSummary(std::cout);
  return ok ? 0 : 1;
}
