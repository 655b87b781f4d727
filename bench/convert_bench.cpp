// The conversion against its floor: reading the same list three times with
// large reads, which no three-pass conversion can beat. The x_floor counter of
// each Convert run is the figure: its best time divided by the floor's best;
// x_told_cp932 sets it against the same list told to be code page 932.
//
// Lists and outputs go to KORVEL_BENCH_DIR, or /dev/shm where there is one, so
// the figures measure the conversion, not the disk's flush of the output.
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

#include "convert/conversion.h"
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

// From a few KB to the largest list the format holds: 65535 records among many
// long comment lines, some tens of MB.
constexpr ListShape kShapes[] = {
    {"small_4KB", 60, 1, 8, 10, 20},
    {"medium_2MB", 5000, 2, 12, 60, 150},
    {"largest_65535", 65535, 3, 24, 400, 200},
};

fs::path BenchFolder() {
  if (const char* folder = std::getenv("KORVEL_BENCH_DIR")) return folder;
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

std::string WriteList(const fs::path& folder, const ListShape& shape) {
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
    list += " " + std::string(static_cast<std::size_t>(shape.memoBytes), 'm') + "\r\n";
  }
  const fs::path path = folder / (std::string("korvel-bench-") + shape.name + ".tbl");
  std::ofstream(path, std::ios::binary).write(list.data(), static_cast<std::streamsize>(list.size()));
  return path.string();
}

void ReadThreeTimes(const std::string& path, std::size_t readBytes) {
  std::vector<char> buffer(readBytes);
  for (int pass = 0; pass < 3; ++pass) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  benchmark::ClobberMemory();
}

template <typename Work>
double BestSeconds(Work work, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The peak resident memory of this process so far, in KiB (its VmHWM).
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The peak memory of one conversion in a fresh process: this program started
// again with --peak-memory, so nothing of this run's lists counts.
long PeakMemoryOfConversionKiB(const std::string& source, const std::string& output) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> args = {"/proc/self/exe", "--peak-memory", source, output};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  char text[64] = {};
  const ssize_t got = spawned == 0 ? ::read(pipeFds[0], text, sizeof text - 1) : -1;
  ::close(pipeFds[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return got > 0 ? std::atol(text) : -1;
}

int MeasurePeakMemory(const char* source, const char* output) {
  korvel::Convert({source, "bench", output, korvel::DataKind::Birthday});
  std::printf("%ld\n", PeakResidentKiB());
  return 0;
}

// Some 40 MB of UTF-8, kana and kanji in every text and comment, and the
// same records in code page 932 (about 27 MB): the x_cp932 counter is the
// UTF-8 list's best time over the code page 932 list's.
void RegisterUtf8AgainstCp932(const fs::path& folder, std::vector<std::string>& cleanup) {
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
  benchmark::RegisterBenchmark("Convert/utf8_40MB_against_cp932", [=](benchmark::State& state) {
    double bestCp932 = 1e9;
    double bestUtf8 = 1e9;
    for (auto _ : state) {
      state.PauseTiming();
      bestCp932 = std::min(bestCp932, BestSeconds(
                                          [&] {
                                            korvel::Convert({cp932Path, "bench", output, korvel::DataKind::Birthday});
                                          },
                                          1));
      state.ResumeTiming();
      bestUtf8 = std::min(bestUtf8, BestSeconds(
                                        [&] {
                                          korvel::Convert({utf8Path, "bench", output, korvel::DataKind::Birthday});
                                        },
                                        1));
    }
    state.counters["list_MB"] = utf8Bytes / 1e6;
    state.counters["cp932_ms"] = bestCp932 * 1e3;
    state.counters["x_cp932"] = bestUtf8 / bestCp932;
  })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak-memory") return MeasurePeakMemory(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  const fs::path folder = BenchFolder();
  std::vector<std::string> cleanup;
  for (const ListShape& shape : kShapes) {
    const std::string source = WriteList(folder, shape);
    const std::string output = (folder / (std::string("korvel-bench-") + shape.name + ".pdb")).string();
    cleanup.insert(cleanup.end(), {source, output});
    const korvel::ConversionRequest request{source, "bench", output, korvel::DataKind::Birthday};
    // The same list told to be code page 932: no look at its first block.
    const korvel::ConversionRequest told{
        source, "bench", output, korvel::DataKind::Birthday, false, korvel::EncodingChoice::Cp932};
    // The floor is the best of a few read sizes: which is fastest depends on the machine's caches.
    double floorSeconds = 1e9;
    std::size_t floorReadBytes = 0;
    for (const std::size_t readBytes : {std::size_t{64} << 10, std::size_t{256} << 10, std::size_t{1} << 20}) {
      const double seconds = BestSeconds([&] { ReadThreeTimes(source, readBytes); }, 10);
      if (seconds < floorSeconds) {
        floorSeconds = seconds;
        floorReadBytes = readBytes;
      }
    }
    const double bytes = static_cast<double>(fs::file_size(source));

    benchmark::RegisterBenchmark((std::string("ReadThreeTimes/") + shape.name).c_str(), [=](benchmark::State& state) {
      for (auto _ : state) ReadThreeTimes(source, floorReadBytes);
      state.counters["list_MB"] = bytes / 1e6;
      state.counters["read_KiB"] = static_cast<double>(floorReadBytes >> 10);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Convert/") + shape.name).c_str(), [=](benchmark::State& state) {
      // The floor is timed again beside each conversion, so that both meet the
      // same load on the machine; the ratio is best against best.
      double bestConvert = 1e9;
      double bestFloor = floorSeconds;
      double bestTold = 1e9;
      for (auto _ : state) {
        state.PauseTiming();
        bestFloor = std::min(bestFloor, BestSeconds([&] { ReadThreeTimes(source, floorReadBytes); }, 1));
        bestTold = std::min(bestTold, BestSeconds([&] { korvel::Convert(told); }, 1));
        state.ResumeTiming();
        bestConvert = std::min(bestConvert, BestSeconds([&] { korvel::Convert(request); }, 1));
      }
      state.counters["list_MB"] = bytes / 1e6;
      state.counters["x_floor"] = bestConvert / bestFloor;
      // What detection costs: the list as read by default over the same told its encoding.
      state.counters["x_told_cp932"] = bestConvert / bestTold;
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("PeakMemory/") + shape.name).c_str(),
                                 [=](benchmark::State& state) {
                                   long peak = 0;
                                   for (auto _ : state) peak = PeakMemoryOfConversionKiB(source, output);
                                   state.counters["peak_KiB"] = static_cast<double>(peak);
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  RegisterUtf8AgainstCp932(folder, cleanup);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& path : cleanup) fs::remove(path);
  return 0;
}
