/*
 * Reduces the output folder to one canonical path, then opens and locks a file in it without
 * waiting. The descriptor and path kept between calls tell a repeated request from a move to
 * another folder, which gives up the old lock first.
 */
#include "run/output_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "state/run_control.h"

namespace {

// The lock held by this process: the descriptor stays open (and the lock
// with it) until the process ends.
int held_descriptor = -1;
std::filesystem::path held_folder;

std::filesystem::path canonical_folder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path =
      folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  // Makes spellings such as "out" and "./out" compare equal, even when the folder does not exist
  // yet.
  std::filesystem::path canonical =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path : canonical;
}

}  // namespace

void lock_output_folder(const std::string& folder) {
  const std::filesystem::path where = canonical_folder(folder);
  if (held_descriptor >= 0) {
    // An flock belongs to the open file description, so opening the file again here would clash
    // with this process's own lock and look busy.
    if (where == held_folder) return;
    ::close(held_descriptor);
    held_descriptor = -1;
  }
  const std::string path = (where / output_folder_lock_name).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close, which may change errno.
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    if (!busy) return;
    const std::string shown = folder.empty() ? std::string(".") : folder;
    std::printf(" Error: the output folder %s is in use by another run of kestova\n",
                shown.c_str());
    std::printf(" wait for it to end or give another output folder with o=\n");
    exit_program(1);
  }
  held_descriptor = fd;
  held_folder = where;
}
