#pragma once
// What a unit running as a program of its own tells another process that paces itself on
// it (a benchmark waiting until every unit has answered a block): the requests it has
// answered so far and whether it listens. Both map one file; the unit's thread writes,
// the other process only reads, without a lock or a system call.

#include <atomic>
#include <cstdint>
#include <string>

namespace simunit {

struct AnswerBoardWords {
  std::atomic<std::uint64_t> answered{0};
  std::atomic<std::uint64_t> listening{0};  // 1 once the unit answers on its address
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the board's words are shared between processes");

class AnswerBoard {
 public:
  // Maps `path`, made and zeroed when `create`; Valid() is false when that fails.
  AnswerBoard(const std::string& path, bool create);
  ~AnswerBoard();
  AnswerBoard(const AnswerBoard&) = delete;
  AnswerBoard& operator=(const AnswerBoard&) = delete;

  bool Valid() const { return words_ != nullptr; }
  AnswerBoardWords& Words() { return *words_; }
  const AnswerBoardWords& Words() const { return *words_; }

 private:
  AnswerBoardWords* words_ = nullptr;
};

}  // namespace simunit
