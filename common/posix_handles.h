// File descriptors and folder streams owned by one object (common/handle.h), for the code that
// talks to the system directly; kept apart so that the run-time's own headers stay free of POSIX.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include "common/handle.h"

namespace voltwise {

struct FdCloser {
  void operator()(int fd) const { ::close(fd); }
};
using UniqueFd = UniqueHandle<int, FdCloser, -1>;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using UniqueDir = UniqueHandle<DIR*, DirCloser>;

}  // namespace voltwise
