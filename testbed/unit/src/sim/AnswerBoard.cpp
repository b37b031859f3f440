#include "sim/AnswerBoard.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <new>

namespace simunit {

AnswerBoard::AnswerBoard(const std::string& path, bool create) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0), 0600);
  if (fd < 0) return;
  struct stat status {};
  // A file shorter than the words would fault on the first access.
  if ((create && ::ftruncate(fd, sizeof(AnswerBoardWords)) != 0) || ::fstat(fd, &status) != 0 ||
      static_cast<std::size_t>(status.st_size) < sizeof(AnswerBoardWords)) {
    ::close(fd);
    return;
  }
  void* mapped = ::mmap(nullptr, sizeof(AnswerBoardWords), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return;
  // A file just made reads as zeros, which is what the words start as.
  words_ = create ? new (mapped) AnswerBoardWords : static_cast<AnswerBoardWords*>(mapped);
}

AnswerBoard::~AnswerBoard() {
  if (words_) ::munmap(words_, sizeof(AnswerBoardWords));
}

}  // namespace simunit
