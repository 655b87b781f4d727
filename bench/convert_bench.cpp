// tbl2pdb and pdb2tbl against their floors, whole processes side by side.
//
// A program's floor is what no program doing its job can beat, done by a C
// program (korvel_floor, floor.c) that starts as fast as one can: for
// tbl2pdb, reading the list three times (the format asks for three passes),
// looking at every byte, and writing a file as large as the database; for
// pdb2tbl, reading the database once and writing a file as large as the list.
// Both floors write as safely as the programs: a new file, synced, renamed
// onto the output, the folder synced. Each round runs the floor and the
// program in turn, so that both meet the same load; x_floor is the median of
// the rounds' ratios, median_ms and floor_ms the medians of the times;
// peak_KiB is the program's peak resident memory; x_told_cp932 sets tbl2pdb
// against itself told that the list is code page 932.
//
// Every shape runs in two folders: in memory (KORVEL_BENCH_DIR, or /dev/shm),
// which measures the programs, and on a disk (KORVEL_BENCH_DISK_DIR, or a
// folder of the build tree), where users keep their files.
#include <fcntl.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statfs.h>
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
// long as a line carries), and a small and an empty list beside them, whose
// runs are mostly the programs' start.
constexpr int kSmallRecords = 60;
constexpr ListShape kShapes[] = {
    {"empty", 0, 0, 0, 0, 0},
    {"small_4KB", kSmallRecords, 1, 8, 10, 20},
    {"realistic_65535", 65535, 3, 24, 400, 200},
    {"densest_65535", 65535, 0, 2, 0, 0},
    {"widest_65535", 65535, 0, 600, 0, 0},
};

// The programs measured: this build's, or others given to set beside it
// (KORVEL_BENCH_TBL2PDB, KORVEL_BENCH_PDB2TBL), such as an earlier version's.
std::string ProgramOf(const char* variable, const char* built) {
  const char* given = std::getenv(variable);
  return given != nullptr && *given != '\0' ? given : built;
}
const std::string& Tbl2pdb() {
  static const std::string program = ProgramOf("KORVEL_BENCH_TBL2PDB", KORVEL_TBL2PDB);
  return program;
}
const std::string& Pdb2tbl() {
  static const std::string program = ProgramOf("KORVEL_BENCH_PDB2TBL", KORVEL_PDB2TBL);
  return program;
}

struct Place {
  const char* name;
  fs::path folder;
};

// The folder in memory, and the one on a disk, made when it is missing.
std::vector<Place> BenchPlaces() {
  const char* memory = std::getenv("KORVEL_BENCH_DIR");
  fs::path inMemory = memory != nullptr ? fs::path(memory) : fs::path("/dev/shm");
  if (!fs::is_directory(inMemory)) inMemory = fs::temp_directory_path();
  const char* disk = std::getenv("KORVEL_BENCH_DISK_DIR");
  const fs::path onDisk = disk != nullptr ? fs::path(disk) : fs::path(KORVEL_BENCH_DISK_DEFAULT);
  fs::create_directories(onDisk);
  return {{"tmpfs", inMemory}, {"disk", onDisk}};
}

// What the file system of `folder` is, for the report.
std::string FileSystemOf(const fs::path& folder) {
  struct statfs status {};
  if (::statfs(folder.c_str(), &status) != 0) return "unknown";
  switch (static_cast<unsigned long>(status.f_type)) {
    case TMPFS_MAGIC:
      return "tmpfs";
    case EXT4_SUPER_MAGIC:
      return "ext4";
    case BTRFS_SUPER_MAGIC:
      return "btrfs";
    case XFS_SUPER_MAGIC:
      return "xfs";
    default: {
      char magic[32];
      std::snprintf(magic, sizeof magic, "0x%lx", static_cast<unsigned long>(status.f_type));
      return magic;
    }
  }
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
// Its output goes to `standardOutput`, or with `quiet` to /dev/null.
int Start(const std::vector<std::string>& args, int standardOutput = -1, bool quiet = false) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (standardOutput >= 0) posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
  if (quiet) {
    if (standardOutput < 0) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

bool Succeeded(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

bool Run(const std::vector<std::string>& args) { return Succeeded(Start(args, -1, true)); }

// A process's peak memory counts what the process that started it held at the
// start, so the program is started by a fresh, small copy of this one
// (--peak), which prints it.
long PeakKiB(const std::string& self, const std::vector<std::string>& program) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  std::vector<std::string> args = {self, "--peak"};
  args.insert(args.end(), program.begin(), program.end());
  const int status = Start(args, pipeFds[1], true);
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

// A whole run of `args`, its output dropped, in seconds; a failure ends the bench.
double Seconds(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const int status = Start(args, -1, true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!Succeeded(status)) {
    std::string line;
    for (const std::string& arg : args) line += " " + arg;
    std::fprintf(stderr, "failed:%s\n", line.c_str());
    std::exit(1);
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

constexpr int kRounds = 25;

// Times `program` against `against`, in turn, kRounds times: x_<name> is the
// median of the rounds' ratios, which holds under a load that changes
// between rounds better than a ratio of medians; <name>_ms and median_ms the
// medians of the times.
void Compare(benchmark::State& state, const std::vector<std::string>& program, const std::vector<std::string>& against,
             const std::string& name) {
  std::vector<double> programTimes;
  std::vector<double> againstTimes;
  std::vector<double> ratios;
  while (state.KeepRunning()) {
    state.PauseTiming();
    const double before = Seconds(against);
    state.ResumeTiming();
    const double seconds = Seconds(program);
    programTimes.push_back(seconds);
    againstTimes.push_back(before);
    ratios.push_back(seconds / before);
  }
  state.counters["median_ms"] = Median(programTimes) * 1e3;
  state.counters[name + "_ms"] = Median(againstTimes) * 1e3;
  state.counters["x_" + name] = Median(ratios);
}

// The same, for a second pair beside the first (no timing of the state's own).
void CompareAlso(const std::vector<std::string>& program, const std::vector<std::string>& against,
                 benchmark::State& state, const std::string& name) {
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    const double before = Seconds(against);
    ratios.push_back(Seconds(program) / before);
  }
  state.counters["x_" + name] = Median(ratios);
}

benchmark::internal::Benchmark* Rounds(benchmark::internal::Benchmark* registered) {
  return registered->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);
}

// Registers the program against its floor: `program` and `floor` are command
// lines. With `told`, the program told the list's encoding (tbl2pdb -e cp932):
// x_told_cp932 is what the look at the list's first block costs.
void Register(const std::string& self, const std::string& name, const std::vector<std::string>& program,
              const std::vector<std::string>& floor, double inputMB, const std::vector<std::string>& told = {}) {
  Rounds(benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    Compare(state, program, floor, "floor");
    if (!told.empty()) CompareAlso(program, told, state, "told_cp932");
    state.counters["input_MB"] = inputMB;
    state.counters["peak_KiB"] = static_cast<double>(PeakKiB(self, program));
  }));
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
    return std::vector<std::string>{Tbl2pdb(), "-n", "bench", "-o", output, list};
  };
  benchmark::RegisterBenchmark("tbl2pdb/utf8_40MB_against_cp932",
                               [=](benchmark::State& state) {
                                 Compare(state, program(utf8Path), program(cp932Path), "cp932");
                                 state.counters["list_MB"] = utf8Bytes / 1e6;
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(9);
}

// A program's start: `--version` against a C program that writes a line.
void RegisterStart(const std::string& program) {
  Rounds(benchmark::RegisterBenchmark(("start/" + fs::path(program).filename().string() + "_version").c_str(),
                                      [=](benchmark::State& state) {
                                        Compare(state, {program, "--version"}, {KORVEL_FLOOR, "--line"}, "c_line");
                                      }));
}

// A small list converted into a folder that holds 20,000 other files, as a
// Downloads folder may, against the same into an empty folder:
// x_empty_folder is what a run pays for each file beside its output.
void RegisterCrowdedFolder(const Place& place, const fs::path& list, std::vector<fs::path>& cleanup) {
  constexpr int kFiles = 20000;
  const fs::path crowded = place.folder / "korvel-bench-crowded";
  const fs::path empty = place.folder / "korvel-bench-empty";
  fs::create_directories(crowded);
  fs::create_directories(empty);
  cleanup.insert(cleanup.end(), {crowded, empty});
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%05d.jpg", i);
    std::ofstream(crowded / name).put('x');
  }
  const auto into = [&list](const fs::path& folder) {
    return std::vector<std::string>{Tbl2pdb(), "-n", "bench", "-o", (folder / "list.pdb").string(), list.string()};
  };
  Rounds(
      benchmark::RegisterBenchmark((std::string("tbl2pdb/small_4KB/") + place.name + "/folder_of_20000_files").c_str(),
                                   [program = into(crowded), against = into(empty)](benchmark::State& state) {
                                     Compare(state, program, against, "empty_folder");
                                   }));
}

}  // namespace

// A source of contacts (file `stem`, its bytes `source`) against the list that
// gives the same records: x_list is the median ratio of the source's run to
// the list's, peak_KiB the source's run's memory, source_MB its size.
void RegisterImportAgainstList(const std::string& self, const fs::path& folder, std::vector<fs::path>& cleanup,
                               const std::string& name, const std::string& stem, const std::string& source) {
  const std::string sourcePath = (folder / ("korvel-bench-" + stem)).string();
  const std::string listPath = sourcePath + ".tbl";
  const std::string output = sourcePath + ".pdb";
  WriteWhole(sourcePath, source);
  cleanup.insert(cleanup.end(), {sourcePath, listPath, output});
  if (!Run({Tbl2pdb(), "-n", "bench", "-o", output, sourcePath}) || !Run({Pdb2tbl(), "-o", listPath, output})) return;
  const auto program = [output](const std::string& from) {
    return std::vector<std::string>{Tbl2pdb(), "-n", "bench", "-o", output, from};
  };
  const double sourceBytes = static_cast<double>(source.size());
  Rounds(benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    Compare(state, program(sourcePath), program(listPath), "list");
    state.counters["source_MB"] = sourceBytes / 1e6;
    state.counters["peak_KiB"] = static_cast<double>(PeakKiB(self, program(sourcePath)));
  }));
}

// Some 12 MB of vCard 3.0, 20 000 cards with a folded photo each.
std::string Cards() {
  std::string cards;
  std::string photo;
  for (int line = 0; line < 6; ++line) photo += " " + std::string(75, 'Q') + "\r\n";
  for (int i = 0; i < 20000; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + i % 120, 1 + i % 12, 1 + i % 28);
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\xE7\x94\xB0\xE4\xB8\xAD;\xE5\xA4\xAA\xE9\x83\x8E;;;\r\n";  // 田中;太郎
    cards += "FN:\xE7\x94\xB0\xE4\xB8\xAD \xE5\xA4\xAA\xE9\x83\x8E\r\nTEL;TYPE=CELL:090-0000-0000\r\nBDAY:";
    cards += date;
    cards += "\r\nPHOTO;ENCODING=b;TYPE=JPEG:\r\n" + photo + "END:VCARD\r\n";
  }
  return cards;
}

// Some 9 MB of a Google Contacts CSV export, 20 000 contacts with a note in
// quotes that holds a comma and a line break, a photo's address and columns
// nobody reads.
std::string CsvRows() {
  std::string rows =
      "Given Name,Additional Name,Family Name,Nickname,Birthday,Notes,Photo,E-mail 1 - Type,E-mail 1 - Value,"
      "Phone 1 - Type,Phone 1 - Value,Organization 1 - Name,Event 1 - Type,Event 1 - Value\r\n";
  const std::string rest = ",\"Met at the fair, " + std::string(180, 'n') + "\r\n" + std::string(60, 'n') +
                           "\",https://example.com/photos/" + std::string(90, 'p') +
                           ",* Home,taro@example.com,Mobile,090-0000-0000,Example Ltd.,,\r\n";
  for (int i = 0; i < 20000; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1900 + i % 120, 1 + i % 12, 1 + i % 28);
    rows += "\xE5\xA4\xAA\xE9\x83\x8E,,\xE7\x94\xB0\xE4\xB8\xAD,,";  // 太郎,,田中
    rows += date;
    rows += rest;
  }
  return rows;
}

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--peak") return PrintPeakKiB(argv + 2);
  benchmark::Initialize(&argc, argv);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::vector<Place> places = BenchPlaces();
  std::vector<fs::path> cleanup;
  RegisterStart(Tbl2pdb());
  RegisterStart(Pdb2tbl());
  for (const Place& place : places) {
    benchmark::AddCustomContext(std::string(place.name) + "_folder",
                                place.folder.string() + " (" + FileSystemOf(place.folder) + ")");
    for (const ListShape& shape : kShapes) {
      const fs::path stem = place.folder / (std::string("korvel-bench-") + shape.name);
      const fs::path list = stem.string() + ".tbl";
      const fs::path database = stem.string() + ".pdb";
      const fs::path output = stem.string() + ".out";
      WriteWhole(list, ListOf(shape));
      cleanup.insert(cleanup.end(), {list, database, output});
      if (!Run({Tbl2pdb(), "-n", "bench", "-o", database.string(), list.string()})) return 1;
      const auto listBytes = static_cast<long long>(fs::file_size(list));
      const auto databaseBytes = static_cast<long long>(fs::file_size(database));
      // What pdb2tbl writes: a list of the records alone.
      const fs::path listBack = stem.string() + ".back.tbl";
      cleanup.push_back(listBack);
      if (!Run({Pdb2tbl(), "-o", listBack.string(), database.string()})) return 1;
      const auto listBackBytes = static_cast<long long>(fs::file_size(listBack));

      const std::string suffix = std::string(shape.name) + "/" + place.name;
      Register(self, "tbl2pdb/" + suffix, {Tbl2pdb(), "-n", "bench", "-o", output.string(), list.string()},
               {KORVEL_FLOOR, list.string(), "3", output.string(), std::to_string(databaseBytes)},
               static_cast<double>(listBytes) / 1e6,
               {Tbl2pdb(), "-e", "cp932", "-n", "bench", "-o", output.string(), list.string()});
      Register(self, "pdb2tbl/" + suffix, {Pdb2tbl(), "-o", output.string(), database.string()},
               {KORVEL_FLOOR, database.string(), "1", output.string(), std::to_string(listBackBytes)},
               static_cast<double>(databaseBytes) / 1e6);
      if (shape.records == kSmallRecords) RegisterCrowdedFolder(place, list, cleanup);
    }
  }
  RegisterUtf8AgainstCp932(places.front().folder, cleanup);
  RegisterImportAgainstList(self, places.front().folder, cleanup, "tbl2pdb/vcard_12MB_against_its_list", "contacts.vcf",
                            Cards());
  RegisterImportAgainstList(self, places.front().folder, cleanup, "tbl2pdb/csv_9MB_against_its_list", "contacts.csv",
                            CsvRows());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const fs::path& path : cleanup) fs::remove_all(path);
  return 0;
}
