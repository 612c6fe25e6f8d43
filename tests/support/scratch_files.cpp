#include "tests/support/scratch_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/whole_file.h"

namespace varnox::testing {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char name[] = "/tmp/vxXXXXXX";
  if (mkdtemp(name) == nullptr) Fail("mkdtemp");
  path_ = name;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The form with an error code does not throw, as a destructor must not.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::Path(const std::string& relative) const {
  return relative.empty() ? path_ : path_ + "/" + relative;
}

void ScratchDirectory::WriteFile(const std::string& relative, const std::string& contents,
                                 int mode) {
  {
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    if (!out) Fail("write " + relative);
    out << contents;
  }
  // The block above has closed the stream, so the contents are written before the mode can forbid
  // it. Unlike a mode given to open, this one is not cut by the umask: 0666 stays 0666.
  if (chmod(Path(relative).c_str(), static_cast<mode_t>(mode)) != 0) Fail("chmod " + relative);
}

std::string ScratchDirectory::ReadFile(const std::string& relative) const {
  return ReadWholeFile(Path(relative));
}

bool ScratchDirectory::Exists(const std::string& relative) const {
  struct stat st {};
  // lstat looks at a link itself, so a symlink whose target is missing still exists here; ModeOf
  // follows links.
  return lstat(Path(relative).c_str(), &st) == 0;
}

std::vector<std::string> ScratchDirectory::Names(const std::string& relative) const {
  std::vector<std::string> names;
  DIR* dir = opendir(Path(relative).c_str());
  // A directory that cannot be opened gives an empty list, the same as an empty one.
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

int ScratchDirectory::ModeOf(const std::string& relative) const {
  struct stat st {};
  // The mask drops the file type and keeps the permission and set-id bits: 0100644 becomes 0644.
  return stat(Path(relative).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

void ScratchDirectory::Remove(const std::string& relative) {
  unlink(Path(relative).c_str());
}

void ScratchDirectory::MakeDirectory(const std::string& relative) {
  if (mkdir(Path(relative).c_str(), 0755) != 0) Fail("mkdir " + relative);
}

void ScratchDirectory::MakeFifo(const std::string& relative) {
  if (mkfifo(Path(relative).c_str(), 0644) != 0) Fail("mkfifo " + relative);
}

void ScratchDirectory::MakeSymlink(const std::string& target, const std::string& relative) {
  // The target is stored as given, without Path, so a relative one counts from the link's own
  // directory.
  if (symlink(target.c_str(), Path(relative).c_str()) != 0) Fail("symlink " + relative);
}

void ScratchDirectory::MakeHardLink(const std::string& existing, const std::string& relative) {
  if (link(Path(existing).c_str(), Path(relative).c_str()) != 0) Fail("link " + relative);
}

void ScratchDirectory::SetModificationTime(const std::string& relative, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (utimensat(AT_FDCWD, Path(relative).c_str(), times, 0) != 0) Fail("utimensat " + relative);
}

WorkingDirectoryChange::WorkingDirectoryChange(const std::string& directory)
    : saved_(std::filesystem::current_path().string()) {
  if (chdir(directory.c_str()) != 0) Fail("chdir " + directory);
}

WorkingDirectoryChange::~WorkingDirectoryChange() {
  (void)chdir(saved_.c_str());
}

int RunInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      // An exception must not unwind into the child's copy of the test runner, so it becomes code
      // 98. _exit then skips the exit handlers and stream buffers inherited from the parent.
      code = 98;
    }
    _exit(code);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

void LimitFileSize(size_t bytes) {
  // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
  // process.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) Fail("setrlimit RLIMIT_FSIZE");
}

void LimitOpenFiles() {
  // dup gives the lowest free number, and the limit is one above the highest number allowed. With
  // 0 to 4 open it gives 5, and a limit of 5 lets no further file open while those five go on
  // working.
  const int lowestFree = dup(0);
  if (lowestFree < 0) Fail("dup");
  close(lowestFree);
  const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) Fail("setrlimit RLIMIT_NOFILE");
}

LockHolder::LockHolder(const std::string& path, bool exclusive) {
  int release[2];
  int ready[2];
  if (pipe(release) != 0 || pipe(ready) != 0) Fail("pipe");
  child_ = fork();
  if (child_ < 0) Fail("fork");
  if (child_ == 0) {
    // If the child kept this writing end, its read below would never see the parent close the
    // pipe.
    close(release[1]);
    close(ready[0]);
    const int fd = open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    // With start and length zero the lock covers the whole file, and F_SETLK fails at once instead
    // of waiting.
    const char locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &locked, 1);
    char ignored;
    (void)!read(release[0], &ignored, 1);  // returns when the parent closes its end
    _exit(0);
  }
  close(release[0]);
  close(ready[1]);
  release_ = release[1];
  char locked = 'n';
  // Waits for the child's answer, so the lock is held by the time the constructor returns.
  const bool answered = read(ready[0], &locked, 1) == 1;
  close(ready[0]);
  if (!answered || locked != 'y') {
    // The destructor does not run for a constructor that throws, so the child is released and
    // reaped here.
    close(release_);
    waitpid(child_, nullptr, 0);
    throw std::runtime_error("the lock holder took no lock");
  }
}

LockHolder::~LockHolder() {
  // Closing the pipe lets the child exit, which frees its lock; waiting for it makes sure the lock
  // is gone on return.
  close(release_);
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace varnox::testing
