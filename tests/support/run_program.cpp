#include "tests/support/run_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

extern char** environ;

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// Whether a user who is neither the owner nor in the group can enter every
// folder on the way to `path` and, for `path` itself, has `access`.
bool OthersReach(const fs::path& path, fs::perms access) {
  const fs::path absolute = fs::absolute(path);
  for (fs::path folder = absolute.parent_path(); folder != folder.root_path(); folder = folder.parent_path()) {
    if ((fs::status(folder).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
  }
  return (fs::status(absolute).permissions() & access) == access;
}

// Copies into `stage` each file on the command line that others cannot reach,
// and names the copy instead.
std::vector<std::string> StagedForOthers(std::vector<std::string> command, const fs::path& stage) {
  for (std::string& arg : command) {
    std::error_code notAFile;
    if (!fs::path(arg).is_absolute() || !fs::is_regular_file(arg, notAFile)) continue;
    if (OthersReach(arg, fs::perms::others_read | fs::perms::others_exec)) continue;
    const fs::path copy = stage / fs::path(arg).filename();
    fs::copy_file(arg, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    arg = copy.string();
  }
  return command;
}

}  // namespace

bool CanActAsAnotherUser() { return ::geteuid() == 0; }

ProgramResult RunProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                         const Launch& launch) {
  const TempDir capture;
  const std::string outPath = capture / "out";
  const std::string errPath = capture / "err";
  if (launch.earlierOut) WriteFile(outPath, *launch.earlierOut);
  const bool asNobody = launch.unprivileged && CanActAsAnotherUser();
  std::optional<TempDir> stage;
  std::vector<std::string> program = command;
  if (asNobody) {
    fs::permissions(folder, fs::perms::all);
    if (!OthersReach(folder, fs::perms::others_exec)) {
      ADD_FAILURE() << "nobody cannot enter " << folder << ": let TMPDIR name a folder that everyone can enter";
      return {-1, "", ""};
    }
    stage.emplace();
    fs::permissions(stage->path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    program = StagedForOthers(command, stage->path());
  }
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
  argv.insert(argv.end(), program.begin(), program.end());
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

ProgramResult RunInLocale(const std::string& locale, const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& folder, const Launch& launch) {
  std::vector<std::string> command = {"env", "-u",   "LANGUAGE",         "-u",   "LC_MESSAGES",
                                      "-u",  "LANG", "LC_ALL=" + locale, program};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command, folder, launch);
}

}  // namespace korvel::test
