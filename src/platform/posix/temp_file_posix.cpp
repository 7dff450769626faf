// POSIX backend of the safe file replacement: a stdio stream over a file
// descriptor whose every write is checked (and can be made to fail for
// tests), fsync before the rename and fsync of the folder after it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fs.h"

struct fs_temp_file {
  FILE *stream;
  int fd;
  int error;        // first failure of a write, the flush or the close
  int64_t written;  // bytes that reached the file
  int lock_fd;      // holds the lock on the temporary until it is renamed or removed
  std::string temp_path;
  std::string target_path;
};

namespace {

fs_fault_plan faults = {-1, 0, 0, 0, 0};

// The stream's write function: loops over short writes and remembers the
// first error, after which every write fails with it.
ssize_t write_all(void *cookie, const char *buf, size_t size) {
  fs_temp_file *t = static_cast<fs_temp_file *>(cookie);
  size_t done = 0;
  while (!t->error && done < size) {
    size_t want = size - done;
    if (faults.write_limit >= 0) {
      int64_t room = faults.write_limit - t->written;
      if (room <= 0) {
        t->error = faults.write_error ? faults.write_error : ENOSPC;
        break;
      }
      if ((int64_t)want > room) want = (size_t)room;
    }
    ssize_t n = write(t->fd, buf + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      t->error = errno ? errno : EIO;
      break;
    }
    done += (size_t)n;
    t->written += n;
  }
  if (t->error) {
    errno = t->error;
    return -1;
  }
  return (ssize_t)done;
}

int close_fd(void *cookie) {
  fs_temp_file *t = static_cast<fs_temp_file *>(cookie);
  int fd = t->fd;
  t->fd = -1;
  if (fd < 0 || close(fd) == 0) return 0;
  if (!t->error && errno != EINTR) t->error = errno;
  return -1;
}

void note(fs_temp_file *t, int error) {
  if (!t->error) t->error = error ? error : EIO;
}

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder entry reaches the disk only with an fsync of the folder itself.
// Filesystems that can't sync folders say EINVAL: nothing more can be done.
void sync_folder(const std::string &path) {
  int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Closes the stream (flushing it) and, before that, forces the data to disk.
void finish_stream(fs_temp_file *t) {
  if (!t->stream) return;
  if (fflush(t->stream) != 0) note(t, errno);
  if (!t->error && t->fd >= 0) {
    if (faults.sync_error)
      note(t, faults.sync_error);
    else if (fsync(t->fd) != 0)
      note(t, errno);
  }
  if (fclose(t->stream) != 0) note(t, errno);
  t->stream = nullptr;
}

// Opens `path` afresh, locked, for writing. A file left there by a save that
// was killed (nobody holds its lock) or a link is removed first; a file another
// process is still writing gives EBUSY. -1 and *error on failure.
int open_own_temp(const std::string &path, int *error) {
  for (int attempt = 0; attempt < 2; attempt++) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat mine, named;
      // Locked before anyone else found it unlocked: if the name no longer
      // leads to this file, a stale-file sweep took it between the two steps.
      if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && stat(path.c_str(), &named) == 0 &&
          mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
        return fd;
      close(fd);
      *error = EBUSY;
      return -1;
    }
    if (errno != EEXIST) {
      *error = errno;
      return -1;
    }
    int old = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old >= 0 && flock(old, LOCK_EX | LOCK_NB) != 0) {
      close(old);
      *error = EBUSY;
      return -1;
    }
    if (old >= 0) close(old);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      *error = errno;
      return -1;
    }
  }
  *error = EEXIST;
  return -1;
}

}  // namespace

fs_temp_file *fs_temp_create(const char *target_path, int *error) {
  int dummy;
  if (!error) error = &dummy;
  *error = 0;
  if (!target_path || !target_path[0]) {
    *error = EINVAL;
    return nullptr;
  }
  if (faults.create_error) {
    *error = faults.create_error;
    return nullptr;
  }
  fs_temp_file *t = new fs_temp_file{nullptr, -1, 0, 0, -1, std::string(target_path) + ".tmp", target_path};
  t->fd = open_own_temp(t->temp_path, error);
  if (t->fd < 0 && *error == EBUSY) {
    // Another process is saving the same file right now: a name of our own.
    t->temp_path = std::string(target_path) + ".tmp." + std::to_string((long)getpid());
    unlink(t->temp_path.c_str());
    t->fd = open_own_temp(t->temp_path, error);
  }
  if (t->fd < 0) {
    delete t;
    return nullptr;
  }
  // The lock lives on the open file, so a second descriptor keeps it past the
  // stream's close until the rename is done.
  t->lock_fd = dup(t->fd);
  cookie_io_functions_t io = {nullptr, write_all, nullptr, close_fd};
  t->stream = fopencookie(t, "wb", io);
  if (!t->stream) {
    *error = errno ? errno : ENOMEM;
    close(t->fd);
    unlink(t->temp_path.c_str());
    if (t->lock_fd >= 0) close(t->lock_fd);
    delete t;
    return nullptr;
  }
  return t;
}

FILE *fs_temp_stream(fs_temp_file *t) { return t ? t->stream : nullptr; }

int fs_temp_error(const fs_temp_file *t) {
  if (!t) return EINVAL;
  if (t->error) return t->error;
  return t->stream && ferror(t->stream) ? EIO : 0;
}

int fs_temp_commit(fs_temp_file *t) {
  if (!t) return EINVAL;
  if (t->stream && ferror(t->stream)) note(t, 0);
  finish_stream(t);
  int error = t->error;
  if (!error) error = fs_replace(t->temp_path.c_str(), t->target_path.c_str());
  if (error) unlink(t->temp_path.c_str());
  if (t->lock_fd >= 0) close(t->lock_fd);
  delete t;
  return error;
}

void fs_temp_discard(fs_temp_file *t) {
  if (!t) return;
  if (t->stream) fclose(t->stream);
  unlink(t->temp_path.c_str());
  if (t->lock_fd >= 0) close(t->lock_fd);
  delete t;
}

int fs_replace(const char *from_path, const char *to_path) {
  if (!from_path || !to_path) return EINVAL;
  if (faults.rename_error) return faults.rename_error;
  if (rename(from_path, to_path) != 0) return errno ? errno : EIO;
  sync_folder(to_path);
  return 0;
}

const char *fs_error_text(int error, char *buf, size_t size) {
  if (!buf || size == 0) return "";
  char text[256];
  const char *s = strerror_r(error, text, sizeof text);  // the GNU form: a pointer to the text
  snprintf(buf, size, "%s", s ? s : "unknown error");
  // "No space left on device" reads as the rest of a sentence.
  if (buf[0] && !(buf[1] && isupper((unsigned char)buf[1]))) buf[0] = (char)tolower((unsigned char)buf[0]);
  return buf;
}

void fs_set_faults(const fs_fault_plan *plan) {
  faults = plan ? *plan : fs_fault_plan{-1, 0, 0, 0, 0};
}
