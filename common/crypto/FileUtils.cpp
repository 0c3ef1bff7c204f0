/*
 * Strips double quotes from text and copies folders. CopyDirectory first checks that the source is
 * a folder and that the destination does not resolve to it or below it, and only then lets
 * CopyTree create anything. CopyTree works down level by level, and a file system error ends the
 * whole copy where it stands.
 */
#include "common/crypto/FileUtils.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Utils {
namespace {

namespace fs = std::filesystem;

// Compares whole path components without looking at the disk, so links must be resolved before.
// Against /a/src, the path /a/src gives "." and /a/src/sub gives "sub", both inside, while /a/src2
// gives "../src2" and is outside.
bool IsSameOrInside(const fs::path& candidate, const fs::path& folder) {
  const fs::path relative = candidate.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// Sorted by name so that a copy that stops part-way has copied a predictable set of files.
std::vector<fs::directory_entry> ListSorted(const fs::path& folder) {
  std::vector<fs::directory_entry> entries{fs::directory_iterator(folder), fs::directory_iterator()};
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  return entries;
}

// Copies the files of a level before entering its subfolders, so a clash with an existing file
// stops the copy before a subfolder of that level is created.
void CopyTree(const fs::path& source, const fs::path& destination, bool recursive) {
  std::vector<fs::path> subfolders;
  std::vector<fs::path> files;
  for (const auto& entry : ListSorted(source)) {
    (entry.is_directory() ? subfolders : files).push_back(entry.path());
  }
  fs::create_directories(destination);
  for (const auto& file : files) {
    fs::copy_file(file, destination / file.filename(), fs::copy_options::none);
  }
  if (!recursive) return;
  for (const auto& subfolder : subfolders) {
    CopyTree(subfolder, destination / subfolder.filename(), true);
  }
}

}  // namespace

std::string FileUtils::RemoveQuotes(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  size_t start = 0;
  // Each round appends the piece before a mark and continues behind it; the tail follows after the
  // loop. For a"b""c" the pieces are a, b, an empty one and c, then an empty tail.
  for (size_t found = text.find(kQuotationMark); found != std::string_view::npos;
       found = text.find(kQuotationMark, start)) {
    result.append(text.substr(start, found - start));
    start = found + kQuotationMark.size();
  }
  result.append(text.substr(start));
  return result;
}

void FileUtils::CopyDirectory(const fs::path& source, const fs::path& destination, bool recursive) {
  // A regular file is no folder either, so it gets the same error as a missing path.
  if (!fs::is_directory(source)) {
    throw fs::filesystem_error(std::string(kMissingSourceMessage), fs::absolute(source),
                               std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // Copying a folder into itself would copy the copy again, level after level, until the path grows too long.
  const fs::path canonicalSource = fs::canonical(source);
  // The destination may not exist yet: links are resolved in the part that does, and the rest is
  // kept as written.
  const fs::path canonicalDestination = fs::weakly_canonical(fs::absolute(destination)).lexically_normal();
  if (IsSameOrInside(canonicalDestination, canonicalSource)) {
    throw ArgumentError("The destination folder '" + canonicalDestination.string() +
                        "' is the folder to copy or lies inside it.");
  }
  CopyTree(source, destination, recursive);
}

}  // namespace Vorkel::Common::Utils
