/*
 * Holds what both systems share: the lock file's name, the refusal message and a destructor that
 * releases the lock.
 */
#include "lib/folder_lock.h"

#include "lib/utf8_path.h"

namespace velkin {

std::filesystem::path FolderLock::lock_file(const std::filesystem::path& dir) { return dir / "velkin.lock"; }

AppError FolderLock::in_use(const std::filesystem::path& dir) {
  return AppError::internal("data folder in use: another Velkin process is using " + path_to_utf8(dir));
}

FolderLock::~FolderLock() { release(); }

}  // namespace velkin
