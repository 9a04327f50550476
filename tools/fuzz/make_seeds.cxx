// Writes the seed corpus of the raw-data fuzz harness: a few tiny files
// made by the writer, each showing one feature of the format.
// Usage: make_seeds <directory>

#include "TOxRawWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool WriteSeed(const std::string& path, bool runStart, const std::vector<TOxRawEvent>& events,
               const std::vector<uint32_t>& trailer = {})
{
  TOxRawWriter writer;
  if (!writer.Open(path.c_str()))
    return false;
  bool ok = !runStart || writer.WriteRunStart(58213, 1700000000u, 1);
  for (const auto& e : events)
    ok = ok && writer.WriteEvent(e);
  if (!trailer.empty())
    ok = ok && writer.WriteWords(trailer.data(), trailer.size());
  return writer.Close() && ok;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  TOxRawEvent multi(1, 1); // several hits on one channel, two crates, header words
  bool ok = multi.AddWord(1, 0xfabc0004u) && multi.AddHit(1, 3, 7, 100) &&
            multi.AddHit(1, 3, 7, 120) && multi.AddHit(1, 25, 16, 9) &&
            multi.AddWord(14, 0xfca56000u) && multi.AddWord(14, 0xf8000001u) &&
            multi.AddHit(14, 1, 5, 0xFFFFF);
  TOxRawEvent other(15, 2); // not a physics trigger
  ok = ok && other.AddHit(2, 16, 50, 33) && other.AddCrate(3);
  TOxRawEvent empty(1, 3);
  ok = ok && WriteSeed(dir + "/run.dat", true, {multi, other, empty});
  ok = ok && WriteSeed(dir + "/no_run_start.dat", false, {multi});
  ok = ok && WriteSeed(dir + "/trailing_garbage.dat", true, {other}, {0xdeadbeefu, 5u});
  if (!ok) {
    std::fprintf(stderr, "%s: could not write the seeds\n", argv[0]);
    return 1;
  }
  return 0;
}
