#include "tests/support/run_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

extern char** environ;

namespace korvel::test {

ProgramResult RunProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                         const Launch& launch) {
  const TempDir capture;
  const std::string outPath = capture / "out";
  const std::string errPath = capture / "err";
  if (launch.earlierOut) WriteFile(outPath, *launch.earlierOut);
  const bool asNobody = launch.unprivileged && ::geteuid() == 0;
  if (asNobody) std::filesystem::permissions(folder, std::filesystem::perms::all);
  std::vector<std::string> argv = {"/bin/bash",
                                   "-c",
                                   "out=$1 err=$2 && cd \"$3\" && shift 3 && " +
                                       (launch.shellPrefix.empty() ? "" : launch.shellPrefix + " && ") + "exec " +
                                       (asNobody ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "") +
                                       "\"$@\" " + (launch.earlierOut ? ">>" : ">") + "\"$out\" 2>\"$err\"",
                                   "bash",
                                   outPath,
                                   errPath,
                                   folder.string()};
  argv.insert(argv.end(), command.begin(), command.end());
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/bash", nullptr, nullptr, pointers.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start bash";
    return {-1, "", ""};
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(outPath), ReadFile(errPath)};
}

}  // namespace korvel::test
