#pragma once
// Copies that are either complete or not there: the bytes go to a temporary file beside the
// destination, are flushed to the drive, read back and compared, and only then renamed over the
// destination. Whatever fails on the way (a full disk, a drive that refuses writes, a short
// read), the destination and the source are as they were and the temporary file is gone. A copy
// killed half-way leaves TARGET.part<pid>, which the next copy into that folder removes once
// its writer is gone (data/table/temporary_files.h).

#include <filesystem>
#include <string>

namespace blend {

// A whole file's bytes; false with the reason when it cannot be read completely.
bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& why);

// Writes `bytes` to a temporary file beside `target`, flushes and reads it back. On success
// `temp` names it (for putInPlace or discardTemp); on failure it is removed and `why` says why.
bool writeVerified(const std::filesystem::path& target, const std::string& bytes,
                   std::filesystem::path& temp, std::string& why);

// Renames the verified temporary file over `target` and flushes the folder.
bool putInPlace(const std::filesystem::path& temp, const std::filesystem::path& target,
                std::string& why);

void discardTemp(const std::filesystem::path& temp);

}  // namespace blend
