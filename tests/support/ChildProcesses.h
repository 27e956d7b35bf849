// Runs parts of a test in child processes forked from it: each child has its own copy of
// the test's state, as each program of the handset has its own copy of a library's state.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace handset::testing {

// The exit code of `body()` run in a child process to its end; -1 when the child could
// not be started or did not exit.
template <class Body>
int RunInChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = -1;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Children that start their bodies all at once: each waits at a gate until Release().
class ChildProcesses {
 public:
  // Starts `body` in a child that first waits for Release(); its result is its exit code.
  void Start(const std::function<int()>& body) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char go = 0;
      const bool released = read(gate[0], &go, 1) == 1;
      _exit(released ? body() : 99);
    }
    close(gate[0]);
    children_.push_back({pid, gate[1]});
  }
  // Lets every child started so far run at once, and waits for them; their exit codes
  // (-1 for a child that did not exit).
  std::vector<int> Release() {
    for (const Child& c : children_) {
      EXPECT_EQ(write(c.gate, "g", 1), 1);
      close(c.gate);
    }
    std::vector<int> codes;
    for (const Child& c : children_) {
      int status = 0;
      codes.push_back(waitpid(c.pid, &status, 0) == c.pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    children_.clear();
    return codes;
  }

 private:
  struct Child {
    pid_t pid;
    int gate;
  };
  std::vector<Child> children_;
};

}  // namespace handset::testing
