// The scanner's log viewer on a large event log: how long the scanner takes to start with
// it, to open the viewer and to move down through its rows, and the scanner process's peak
// resident memory for each, every step in a child process of its own. Two devices, one
// with a log of the entries a scan writes and one with a log of empty entries (the most
// entries a file of that size holds). With a shell running on a device, the steps also
// wait for the screen to be published to it.
//
//   log_viewer_bench WORK_DIR [MB]            makes the devices and logs of MB (default 30)
//   log_viewer_bench --child STEP DEVICE ROWS one step: start, open or scroll (ROWS rows)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CKivCEApp.h"
#include "FolderChooser.h"
#include "LogViewer.h"
#include "MainWindow.h"
#include "ScannerUi.h"
#include "handset/Controls.h"
#include "handset/Device.h"
#include "handset/Messages.h"
#include "handset/Window.h"
#include "handset/CommandLine.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kProgramFolder = u"\\Program Files\\Tarvel\\Sentrix\\";
constexpr const char* kProgramFolderRel = "Program Files/Tarvel/Sentrix";

void Put16(std::string& out, size_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// A log of about `bytes` bytes: of the entries a scan writes (date, time and "virus,path,
// result" with the result in the handset's code page), or of empty ones.
bool MakeLog(const fs::path& path, uint64_t bytes, bool empty) {
  std::error_code ec;
  if (fs::exists(path, ec) && fs::file_size(path, ec) >= bytes) return true;
  std::string body;
  body.reserve(bytes + 256);
  uint32_t count = 0;
  while (body.size() < bytes) {
    std::string date, time, event;
    if (!empty) {
      date = "2025-" + std::to_string(1 + count % 12) + "-" + std::to_string(1 + count % 28);
      time = std::to_string(count % 24) + ":" + std::to_string(count % 60) + ":" + std::to_string(count % 59);
      event = "Worm.Cabir.a,\\My Documents\\Downloads\\file" + std::to_string(count) + ".exe,\xC9\xBE\xB3\xFD\xB3\xC9\xB9\xA6";
    }
    for (const std::string* text : {&date, &time, &event}) {
      Put16(body, text->size());
      body += *text;
    }
    ++count;
  }
  std::string head;
  for (int i = 0; i < 4; ++i) head += static_cast<char>((count >> (8 * i)) & 0xFF);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head << body;
  return static_cast<bool>(out);
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Runs the scanner's loop for a while, as the program idles between keys, so that a shell
// that runs gets the screen.
void Idle(int milliseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    handset::Message m;
    if (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) {
      DispatchScannerMessage(m);
    } else {
      handset::WaitMessage(20);
    }
  }
}

int Child(const std::string& step, const std::string& device, int rows) {
  handset::Device::Use(device);
  if (handset::Device::Current() == nullptr) return 2;
  handset::EnsureMessageQueue();
  auto started = std::chrono::steady_clock::now();
  CKivCEApp& app = CKivCEApp::Get();
  app.Initialise(nullptr, kProgramFolder);
  RegisterMainWindowClass();
  RegisterFolderChooserClass();
  if (!app.config.Prepare()) return 3;
  handset::WindowHandle main = CreateMainWindow();
  if (main == nullptr) return 3;
  handset::ShowWindow(main, handset::kSwShow);
  double startMs = Ms(started);
  double openMs = 0, scrollMs = 0;
  int shown = 0;
  if (step != "start") {
    auto opening = std::chrono::steady_clock::now();
    handset::WindowHandle viewer = OpenLogViewer(main);
    if (viewer == nullptr) return 4;
    handset::WindowHandle list = handset::GetDlgItem(viewer, ctl::kLogList);
    openMs = Ms(opening);
    Idle(300);
    if (step == "scroll") {
      auto scrolling = std::chrono::steady_clock::now();
      handset::SetFocus(list);
      for (int i = 0; i < rows; ++i) handset::SendMessage(list, handset::kWmKeyDown, handset::kVkDown, 0);
      scrollMs = Ms(scrolling);
      Idle(300);
    }
    shown = handset::ListViewGetItemCount(list);
  }
  std::printf("%.1f %.1f %.1f %d %d\n", startMs, openMs, scrollMs, shown, app.log.GetCount());
  std::fflush(stdout);
  std::_Exit(0);  // the measure is taken; tearing the windows down is not part of it
}

struct Result {
  bool ok = false;
  long peakKb = 0;
  double startMs = 0, openMs = 0, scrollMs = 0;
  int shown = 0, entries = 0;
};

Result Measure(const std::string& self, const std::string& step, const std::string& device, int rows) {
  int pipeFds[2];
  Result r;
  if (pipe(pipeFds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    std::string rowText = std::to_string(rows);
    execl(self.c_str(), self.c_str(), "--child", step.c_str(), device.c_str(), rowText.c_str(), nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.ok = std::sscanf(out.c_str(), "%lf %lf %lf %d %d", &r.startMs, &r.openMs, &r.scrollMs, &r.shown, &r.entries) == 5;
  r.peakKb = usage.ru_maxrss;
  return r;
}

// Makes (once) a device whose scanner folder holds KvLog.dll's log of `mb` MB.
bool MakeDevice(const fs::path& device, const fs::path& bin, uint64_t mb, bool empty) {
  if (!fs::exists(device / "store") && !handset::Device::Create(device, {})) {
    std::fprintf(stderr, "log_viewer_bench: cannot make a device in %s\n", device.c_str());
    return false;
  }
  std::error_code ec;
  fs::create_directories(device / "store" / kProgramFolderRel, ec);
  fs::copy_file(bin / "KvLog.dll", device / "store" / "Windows" / "KvLog.dll", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "log_viewer_bench: no KvLog.dll beside the benchmark in %s\n", bin.c_str());
    return false;
  }
  return MakeLog(device / "store" / kProgramFolderRel / "KVS.Log", mb << 20, empty);
}

constexpr handset::CommandSyntax kSyntax = {
    .name = "log_viewer_bench",
    .synopsis = "WORK_DIR [MB]",
    .summary = "Makes two devices in WORK_DIR with event logs of MB megabytes (default 30) and times\n"
               "the scanner's start, its log viewer's opening and moving down, with the peak\n"
               "resident memory of each step.",
    .options = {},
    .minOperands = 1,
    .maxOperands = 2,
};

}  // namespace

int main(int argc, char** argv) {
  // The child's form, which only the benchmark itself uses.
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3], std::atoi(argv[4]));
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  const auto counted = handset::ParseCount(args.operands.size() == 2 ? args.operands[1] : "30", 4096);
  if (!counted || *counted == 0) return handset::CommandLineError(kSyntax, "MB is a number from 1 to 4096");
  const fs::path work = fs::absolute(args.operands[0]);
  const uint64_t mb = *counted;
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::printf("the scanner's log viewer (%ld cores)\n", sysconf(_SC_NPROCESSORS_ONLN));
  for (bool empty : {false, true}) {
    const fs::path device = work / (empty ? "device-empty" : "device-usual");
    if (!MakeDevice(device, bin, mb, empty)) return 1;
    const fs::path log = device / "store" / kProgramFolderRel / "KVS.Log";
    bool shell = fs::exists(device / "run" / "screen.url");
    std::printf("\n%.1f MB log of %s entries%s\n", static_cast<double>(fs::file_size(log)) / (1 << 20),
                empty ? "empty" : "usual", shell ? ", shell running" : "");
    std::printf("%-34s %9s %9s %9s %9s %9s %9s\n", "step", "start ms", "open ms", "move ms", "rows", "entries", "peak MB");
    struct Step {
      const char* label;
      const char* step;
      int rows;
    } steps[] = {
        {"start (log opened, main window)", "start", 0},
        {"start, open the viewer", "open", 0},
        {"open, move down 1,000 rows", "scroll", 1000},
        {"open, move down 10,000 rows", "scroll", 10000},
    };
    for (const Step& s : steps) {
      Result r = Measure(self, s.step, device.string(), s.rows);
      if (!r.ok) {
        std::printf("%-34s failed\n", s.label);
        continue;
      }
      std::printf("%-34s %9.1f %9.1f %9.1f %9d %9d %9.1f\n", s.label, r.startMs, r.openMs, r.scrollMs, r.shown, r.entries,
                  static_cast<double>(r.peakKb) / 1024.0);
    }
  }
  return 0;
}
