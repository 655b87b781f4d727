/* How long the Windows programs take to start, each beside the least a
 * program of its kind does (minimal_window.c, minimal_line.c), under the same
 * system: in Wine, the same prefix and wineserver.
 *
 *   korvel_start_bench [ROUNDS]
 *
 * A round starts the minimal program and ours in turn. The window program has
 * started when its window is up and it waits for input (WaitForInputIdle); it
 * is then closed as the user would close it. A console program has started
 * when it has written its line and ended. The programs are the build's,
 * stripped as the zip carries them, in shipped/ beside the bench. Each line
 * of the report gives the medians of the two times and the median of the
 * rounds' ratios.
 * KORVEL_BENCH_CONVERTER, KORVEL_BENCH_TBL2PDB and KORVEL_BENCH_PDB2TBL set
 * other builds of the programs, an earlier one's say. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

enum { kMaxRounds = 1000 };

typedef struct {
  const char* name;
  const wchar_t* floor;
  const wchar_t* program;
  const wchar_t* overrideVariable;
  const wchar_t* arguments;
  BOOL window;
} Benchmark;

static LARGE_INTEGER gFrequency;
static HANDLE gNul;

/* `relative` taken from this program's own folder. */
static void BesideThisProgram(const wchar_t* relative, wchar_t* path, DWORD size) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
  wchar_t* slash = wcsrchr(self, L'\\');
  if (length == 0 || slash == NULL) {
    _snwprintf(path, size, L"%ls", relative);
  } else {
    slash[1] = L'\0';
    _snwprintf(path, size, L"%ls%ls", self, relative);
  }
  for (wchar_t* at = path; *at; ++at) {
    if (*at == L'/') *at = L'\\';
  }
}

static BOOL CALLBACK CloseWindowOf(HWND window, LPARAM processId) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == (DWORD)processId && IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

/* Milliseconds from the start of `path` until it has started, or -1. */
static double StartTime(const wchar_t* path, const wchar_t* arguments, BOOL window) {
  wchar_t commandLine[2 * MAX_PATH + 64];
  _snwprintf(commandLine, sizeof commandLine / sizeof *commandLine, L"\"%ls\" %ls", path, arguments);
  STARTUPINFOW startup = {0};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = gNul;
  PROCESS_INFORMATION process;
  LARGE_INTEGER begin;
  LARGE_INTEGER end;
  QueryPerformanceCounter(&begin);
  if (!CreateProcessW(path, commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) return -1;
  const DWORD waited =
      window ? WaitForInputIdle(process.hProcess, 30000) : WaitForSingleObject(process.hProcess, 30000);
  QueryPerformanceCounter(&end);
  if (window) EnumWindows(CloseWindowOf, (LPARAM)process.dwProcessId);
  DWORD status = 1;
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (waited != 0 || status != 0) return -1;
  return (double)(end.QuadPart - begin.QuadPart) * 1000.0 / (double)gFrequency.QuadPart;
}

static int Ascending(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, Ascending);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static int Run(const Benchmark* benchmark, int rounds) {
  wchar_t floor[MAX_PATH];
  wchar_t program[MAX_PATH];
  BesideThisProgram(benchmark->floor, floor, MAX_PATH);
  if (!GetEnvironmentVariableW(benchmark->overrideVariable, program, MAX_PATH)) {
    BesideThisProgram(benchmark->program, program, MAX_PATH);
  }
  static double floorTimes[kMaxRounds];
  static double programTimes[kMaxRounds];
  static double ratios[kMaxRounds];
  /* The first start of each loads what the system caches for the others. */
  for (int round = -1; round < rounds; ++round) {
    const double floorTime = StartTime(floor, L"", benchmark->window);
    const double programTime = StartTime(program, benchmark->arguments, benchmark->window);
    if (floorTime < 0 || programTime < 0) {
      fprintf(stderr, "korvel_start_bench: %s: %ls did not start as it should\n", benchmark->name,
              floorTime < 0 ? floor : program);
      return 1;
    }
    if (round < 0) continue;
    floorTimes[round] = floorTime;
    programTimes[round] = programTime;
    ratios[round] = programTime / floorTime;
  }
  printf("%-28s %9.2f %9.2f %8.2f\n", benchmark->name, Median(floorTimes, rounds), Median(programTimes, rounds),
         Median(ratios, rounds));
  return 0;
}

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 25;
  if (rounds < 1 || rounds > kMaxRounds) {
    fputs("usage: korvel_start_bench [ROUNDS]\n", stderr);
    return 2;
  }
  QueryPerformanceFrequency(&gFrequency);
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
  gNul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                     OPEN_EXISTING, 0, NULL);
  const Benchmark benchmarks[] = {
      {"window/korvel-converter", L"shipped/minimal_window.exe", L"shipped/korvel-converter.exe",
       L"KORVEL_BENCH_CONVERTER", L"", TRUE},
      {"console/tbl2pdb --version", L"shipped/minimal_line.exe", L"shipped/tbl2pdb.exe", L"KORVEL_BENCH_TBL2PDB",
       L"--version", FALSE},
      {"console/pdb2tbl --version", L"shipped/minimal_line.exe", L"shipped/pdb2tbl.exe", L"KORVEL_BENCH_PDB2TBL",
       L"--version", FALSE},
  };
  printf("%d rounds; medians\n%-28s %9s %9s %8s\n", rounds, "benchmark", "floor_ms", "ms", "x_floor");
  int status = 0;
  for (size_t i = 0; i < sizeof benchmarks / sizeof *benchmarks; ++i) status |= Run(&benchmarks[i], rounds);
  return status;
}
