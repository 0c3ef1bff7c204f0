// The main of a fuzz target outside libFuzzer: every file of the folders named on the command line is run
// through the target once, so that the committed corpus and the crash inputs found so far are tested in every
// build. A finding aborts, as under libFuzzer, and fails the test. A folder that is missing or empty is an
// error, except the crash folder, which exists only once something was found.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Usage: <target> <corpus folder> [<crash folder>]
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder> [<crash folder>]\n", argv[0]);
    return 2;
  }
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path folder(argv[i]);
    const bool required = i == 1;
    if (!std::filesystem::is_directory(folder)) {
      if (required) {
        std::fprintf(stderr, "The corpus folder %s does not exist.\n", folder.c_str());
        return 1;
      }
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::vector<uint8_t> input = ReadFile(entry.path());
      std::printf("%s\n", entry.path().filename().c_str());
      LLVMFuzzerTestOneInput(input.data(), input.size());
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "No input to replay in %s.\n", argv[1]);
    return 1;
  }
  std::printf("%d inputs replayed\n", replayed);
  return 0;
}
