/*
 * Replaces a file by writing its bytes to a temporary beside it and renaming that over the target,
 * with optional syncs of the file and its folder. It also sweeps away temporaries left by
 * processes that no longer exist. The temporary's name is the target path plus ".tmp." and the
 * writer's process id, and RemoveStaleTemporaries parses that id back to decide whether the writer
 * is still alive. The writer carries one errno-style value through every step, so the first
 * failure wins and becomes the text in *why.
 */
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr const char kTempMark[] = ".tmp.";

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  // Examples: "a/b" gives "a", "/b" gives "/", and "b" gives ".".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

std::string BaseNameOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

std::string AtomicTemporaryName(const std::string& path) {
  // For example, "save.cfg" in process 123 gives "save.cfg.tmp.123". Every write to one path from
  // this process uses the same name.
  return path + kTempMark + std::to_string(::getpid());
}

bool SyncFolderOf(const std::string& file) {
  const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  // close may overwrite errno, so the fsync error is restored for callers that read errno on
  // false.
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why, bool sync) {
  return WriteFileAtomically(path, {bytes}, why, sync, 0);
}

bool WriteFileAtomically(const std::string& path, std::initializer_list<std::string_view> pieces, std::string* why,
                         bool sync, uint64_t keepFree) {
  const std::string temp = AtomicTemporaryName(path);
  int error = 0;
  // The space check runs before anything is opened. With 4,096,000 bytes available, a 100,000-byte
  // file and keepFree 4,000,000, the need is 4,100,000, so the result is ENOSPC and no temporary
  // is created.
  if (keepFree > 0) {
    uint64_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    struct statvfs disk;
    if (::statvfs(FolderOf(path).c_str(), &disk) != 0)
      error = errno;
    else if (static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < size + keepFree)
      error = ENOSPC;
  }
  // When the space check already failed, fd is -1 and its error is kept rather than replaced by
  // errno.
  const int fd = error != 0 ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error == 0) error = errno;
  } else {
    for (std::string_view bytes : pieces) {
      size_t done = 0;
      while (done < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as EIO, so the loop cannot spin without progress.
        if (n <= 0)
          error = n < 0 ? errno : EIO;
        else
          done += static_cast<size_t>(n);
      }
    }
    if (error == 0 && sync && ::fsync(fd) != 0) error = errno;
    // close runs even after a failed write so the descriptor is never left open; its own error
    // counts only when nothing failed before.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    // Any failure, including a failed rename, removes the temporary; the target is touched only by
    // a successful rename.
    if (error != 0) ::unlink(temp.c_str());
  }
  if (error == 0 && sync && !SyncFolderOf(path)) error = errno;
  if (error != 0) {
    if (why != nullptr) *why = std::strerror(error);
    return false;
  }
  return true;
}

void RemoveStaleTemporaries(const std::string& file, bool anyFile) {
  const std::string base = BaseNameOf(file);
  DIR* dir = ::opendir(FolderOf(file).c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const size_t mark = name.rfind(kTempMark);
    // A mark at 0 means the name has no base name before ".tmp.".
    if (mark == std::string::npos || mark == 0) continue;
    if (!anyFile && name.compare(0, mark, base) != 0) continue;
    // Without anyFile, the part before the mark must be exactly the base name, so "ab.tmp.5" is
    // not taken for file "a".
    if (!anyFile && mark != base.size()) continue;
    const std::string digits = name.substr(mark + sizeof kTempMark - 1);
    // At most nine digits, so stol cannot overflow and the value fits a pid.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    // kill with signal 0 only probes the process. Only ESRCH counts as dead, so a file of a live
    // process owned by another user (EPERM) stays. This process's own temporaries are never
    // removed.
    if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace platform
