#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Vorkel::Common::Utils {

struct FileUtils {
  static constexpr std::string_view kQuotationMark = "\"";
  static constexpr std::string_view kMissingSourceMessage = "The folder to copy does not exist";

  // Users paste paths copied from file managers, which wrap them in double quotes.
  static std::string RemoveQuotes(std::string_view text);

  // Copies the files of the source folder, and with `recursive` its whole tree, into the destination,
  // creating the destination as needed. Existing destination files are never overwritten: the copy stops with
  // the file system's error at the first such file and keeps what it copied before. A missing source is a
  // filesystem_error with no_such_file_or_directory naming the source's absolute path; a destination that is
  // the source or lies inside it is an ArgumentError, raised before anything is created.
  static void CopyDirectory(const std::filesystem::path& source, const std::filesystem::path& destination,
                            bool recursive);
};

}  // namespace Vorkel::Common::Utils
