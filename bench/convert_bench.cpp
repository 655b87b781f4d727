// tbl2pdb and pdb2tbl against their floors, whole processes side by side.
//
// A program's floor is what no program doing its job can beat: for tbl2pdb,
// reading the list three times (the format asks for three passes) and writing
// a file as large as the database; for pdb2tbl, reading the database once and
// writing a file as large as the list. Both floors end like the programs, with
// the output on disk (fsync). x_floor is a program's best time over its
// floor's best, the two timed in turn so that both meet the same load;
// peak_KiB is the program's peak resident memory; x_told_cp932 sets tbl2pdb
// against itself told that the list is code page 932.
//
// Lists, databases and outputs go to KORVEL_BENCH_DIR, or /dev/shm where there
// is one, so that the figures measure the programs rather than the disk.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/cp932.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ListShape {
  const char* name;
  int records;
  int commentLinesPerRecord;
  int textBytes;     // the record's text
  int memoBytes;     // after the text, ignored by the converter
  int commentBytes;  // each comment line
};

// The largest lists the format holds, 65535 records each, in three shapes: as
// a real list looks (notes after each name, comment lines between records),
// the densest (nothing but short record lines) and the widest (each text as
// long as a line carries), and a small list beside them.
constexpr ListShape kShapes[] = {
    {"small_4KB", 60, 1, 8, 10, 20},
    {"realistic_65535", 65535, 3, 24, 400, 200},
    {"densest_65535", 65535, 0, 2, 0, 0},
    {"widest_65535", 65535, 0, 600, 0, 0},
};

fs::path BenchFolder() {
  if (const char* folder = std::getenv("KORVEL_BENCH_DIR")) return folder;
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

std::string ListOf(const ListShape& shape) {
  std::string list;
  for (int i = 0; i < shape.records; ++i) {
    for (int c = 0; c < shape.commentLinesPerRecord; ++c) {
      list += "# " + std::string(static_cast<std::size_t>(shape.commentBytes), 'c') + "\r\n";
    }
    char date[32];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d xx ", 1900 + i % 120, 1 + i % 12, 1 + i % 28);
    list += date;
    // Shift-JIS text: "\x93\x63" is one double-byte character.
    for (int b = 0; b + 1 < shape.textBytes; b += 2) list += "\x93\x63";
    if (shape.memoBytes > 0) list += " " + std::string(static_cast<std::size_t>(shape.memoBytes), 'm');
    list += "\r\n";
  }
  return list;
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Starts `args` and waits for it; its exit status as waitpid gives it, or -1.
int Start(const std::vector<std::string>& args, rusage* usage, int standardOutput = -1) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (standardOutput >= 0) posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage ignored{};
  if (::wait4(pid, &status, 0, usage != nullptr ? usage : &ignored) != pid) return -1;
  return status;
}

bool Run(const std::vector<std::string>& args) {
  const int status = Start(args, nullptr);
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process's peak memory counts what the process that started it held at the
// start, so the program is started by a fresh, small copy of this one
// (--peak), which prints it.
long PeakKiB(const std::string& self, const std::vector<std::string>& program) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  std::vector<std::string> args = {self, "--peak"};
  args.insert(args.end(), program.begin(), program.end());
  const int status = Start(args, nullptr, pipeFds[1]);
  ::close(pipeFds[1]);
  char text[32] = {};
  const ssize_t got = ::read(pipeFds[0], text, sizeof text - 1);
  ::close(pipeFds[0]);
  return status == 0 && got > 0 ? std::atol(text) : -1;
}

int PrintPeakKiB(char** program) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(program[0], program);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || status != 0) return 1;
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

double Seconds(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  if (!Run(args)) {
    std::fprintf(stderr, "failed: %s\n", args[0].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor, run in a process of its own: reads `input` `passes` times, then
// writes `outputBytes` bytes to `output` and syncs it.
int Floor(const char* input, int passes, const char* output, long long outputBytes) {
  // Reads of 64 KiB, which measured fastest here, as they do in the programs.
  std::vector<char> buffer(std::size_t{64} << 10);
  for (int pass = 0; pass < passes; ++pass) {
    const int fd = ::open(input, O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::fill(buffer.begin(), buffer.end(), 'x');
  for (long long left = outputBytes; left > 0;) {
    const auto chunk = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(buffer.size())));
    if (::write(fd, buffer.data(), chunk) != static_cast<ssize_t>(chunk)) return 1;
    left -= static_cast<long long>(chunk);
  }
  ::fsync(fd);
  ::close(fd);
  return 0;
}

// Registers the program against its floor: `program` and `floor` are command
// lines. With `told`, the program told the list's encoding (tbl2pdb -e cp932):
// x_told_cp932 is what the look at the list's first block costs.
void Register(const std::string& self, const std::string& name, const std::vector<std::string>& program,
              const std::vector<std::string>& floor, double inputMB, const std::vector<std::string>& told = {}) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [=](benchmark::State& state) {
                                 double bestProgram = 1e9;
                                 double bestFloor = 1e9;
                                 double bestTold = 1e9;
                                 for (auto _ : state) {
                                   state.PauseTiming();
                                   bestFloor = std::min(bestFloor, Seconds(floor));
                                   if (!told.empty()) bestTold = std::min(bestTold, Seconds(told));
                                   state.ResumeTiming();
                                   bestProgram = std::min(bestProgram, Seconds(program));
                                 }
                                 state.counters["input_MB"] = inputMB;
                                 state.counters["floor_ms"] = bestFloor * 1e3;
                                 state.counters["best_ms"] = bestProgram * 1e3;
                                 state.counters["x_floor"] = bestProgram / bestFloor;
                                 if (!told.empty()) state.counters["x_told_cp932"] = bestProgram / bestTold;
                                 state.counters["peak_KiB"] = static_cast<double>(PeakKiB(self, program));
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(12);
}

// Some 40 MB of UTF-8, kana and kanji in every text and comment, and the
// same records in code page 932 (about 33 MB): the x_cp932 counter is the
// UTF-8 list's best time over the code page 932 list's.
void RegisterUtf8AgainstCp932(const fs::path& folder, std::vector<fs::path>& cleanup) {
  std::string list;
  const std::string comment = "# \x82\xA0\x82\xA2\x82\xA4\x8A\xBF\x8E\x9A ";  // あいう漢字
  for (int i = 0; i < 65535; ++i) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 12; ++k) list += comment;
      list += "\r\n";
    }
    char date[32];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d xx ", 1900 + i % 120, 1 + i % 12, 1 + i % 28);
    list += date;
    list += "\x93\x63\x92\x86\x91\xBE\x98\x59 \x83\x81\x83\x82\r\n";  // 田中太郎 メモ
  }
  const std::string cp932Path = (folder / "korvel-bench-cp932_27MB.tbl").string();
  const std::string utf8Path = (folder / "korvel-bench-utf8_40MB.tbl").string();
  const std::string output = (folder / "korvel-bench-encoding.pdb").string();
  const std::string utf8 = korvel::cp932::ToUtf8(list);
  std::ofstream(cp932Path, std::ios::binary).write(list.data(), static_cast<std::streamsize>(list.size()));
  std::ofstream(utf8Path, std::ios::binary).write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
  cleanup.insert(cleanup.end(), {cp932Path, utf8Path, output});
  const double utf8Bytes = static_cast<double>(utf8.size());
  const auto program = [output](const std::string& list) {
    return std::vector<std::string>{KORVEL_TBL2PDB, "-n", "bench", "-o", output, list};
  };
  benchmark::RegisterBenchmark("tbl2pdb/utf8_40MB_against_cp932",
                               [=](benchmark::State& state) {
                                 double bestCp932 = 1e9;
                                 double bestUtf8 = 1e9;
                                 for (auto _ : state) {
                                   state.PauseTiming();
                                   bestCp932 = std::min(bestCp932, Seconds(program(cp932Path)));
                                   state.ResumeTiming();
                                   bestUtf8 = std::min(bestUtf8, Seconds(program(utf8Path)));
                                 }
                                 state.counters["list_MB"] = utf8Bytes / 1e6;
                                 state.counters["cp932_ms"] = bestCp932 * 1e3;
                                 state.counters["x_cp932"] = bestUtf8 / bestCp932;
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--peak") return PrintPeakKiB(argv + 2);
  if (argc == 6 && std::string(argv[1]) == "--floor") {
    return Floor(argv[2], std::atoi(argv[3]), argv[4], std::atoll(argv[5]));
  }
  benchmark::Initialize(&argc, argv);
  const fs::path folder = BenchFolder();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<fs::path> cleanup;
  for (const ListShape& shape : kShapes) {
    const fs::path stem = folder / (std::string("korvel-bench-") + shape.name);
    const fs::path list = stem.string() + ".tbl";
    const fs::path database = stem.string() + ".pdb";
    const fs::path output = stem.string() + ".out";
    WriteWhole(list, ListOf(shape));
    cleanup.insert(cleanup.end(), {list, database, output});
    if (!Run({KORVEL_TBL2PDB, "-n", "bench", "-o", database.string(), list.string()})) return 1;
    const auto listBytes = static_cast<long long>(fs::file_size(list));
    const auto databaseBytes = static_cast<long long>(fs::file_size(database));
    // What pdb2tbl writes: a list of the records alone.
    const fs::path listBack = stem.string() + ".back.tbl";
    cleanup.push_back(listBack);
    if (!Run({KORVEL_PDB2TBL, "-o", listBack.string(), database.string()})) return 1;
    const auto listBackBytes = static_cast<long long>(fs::file_size(listBack));

    Register(self, std::string("tbl2pdb/") + shape.name,
             {KORVEL_TBL2PDB, "-n", "bench", "-o", output.string(), list.string()},
             {self, "--floor", list.string(), "3", output.string(), std::to_string(databaseBytes)},
             static_cast<double>(listBytes) / 1e6,
             {KORVEL_TBL2PDB, "-e", "cp932", "-n", "bench", "-o", output.string(), list.string()});
    Register(self, std::string("pdb2tbl/") + shape.name, {KORVEL_PDB2TBL, "-o", output.string(), database.string()},
             {self, "--floor", database.string(), "1", output.string(), std::to_string(listBackBytes)},
             static_cast<double>(databaseBytes) / 1e6);
  }
  RegisterUtf8AgainstCp932(folder, cleanup);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const fs::path& path : cleanup) fs::remove(path);
  return 0;
}
